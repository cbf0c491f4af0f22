#include "core/desktop_dictation/correction/learner_records.h"

#include <nlohmann/json.hpp>


namespace zuvo::core::desktop_dictation::correction {
namespace {

template <class T>
base::Result<T> read_as(const nlohmann::json& value) {
  auto read = codec::read_json_value<T>(value);
  if (!read) return base::fail("invalid_request", read.error().text());
  return std::move(*read);
}

}  // namespace

std::string_view skip_reason_name(SkipReason reason) {
  return codec::EnumTraits<SkipReason>::spellings[static_cast<std::size_t>(reason)];
}

base::Result<Request> read_request(const nlohmann::json& value) { return read_as<Request>(value); }
base::Result<Words> read_words(const nlohmann::json& value) { return read_as<Words>(value); }
base::Result<LearnMode> read_mode(const nlohmann::json& value) { return read_as<LearnMode>(value); }

}  // namespace zuvo::core::desktop_dictation::correction
