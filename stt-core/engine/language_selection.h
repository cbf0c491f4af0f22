#pragma once
// Reading a language selection from a request's JSON value: null, "auto" or "inherit" (after
// trimming) mean auto; another string is one exact code; an array of strings is auto (empty),
// exact (one) or restricted (more); an object gives its "mode" (default "auto") and "codes".
// Other values are refused. Pure.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zuvo::stt_core::engine {

struct LanguageSelection {
  std::string mode;  // "auto", "exact", "restricted", or an object's own mode text
  std::vector<std::string> codes;
};

std::optional<LanguageSelection> read_language_selection(const nlohmann::json& value);

}  // namespace zuvo::stt_core::engine
