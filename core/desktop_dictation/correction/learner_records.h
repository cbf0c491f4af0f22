#pragma once
// The correction learner's records: its input (`Request` with `Words` and `Confirmed`) and its
// output (`LearnedPair`, `SkipReason`), with their snake_case JSON forms. A request reads from an
// object (unknown keys ignored, absent members empty, false or offline) or from an array of its
// nine values in order; `Words` from an object or an array of its four lists. Plain values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "base/error.h"

namespace zuvo::core::desktop_dictation::correction {

namespace codec = base::codec;

enum class LearnMode : std::uint8_t { online, offline };

struct Confirmed {
  std::string old;
  std::string new_text;
  std::uint32_t count = 0;  // how often the pair was seen
  bool replaced = false;    // the pair already acts as a replacement
  friend bool operator==(const Confirmed&, const Confirmed&) = default;
  static constexpr std::string_view record_name = "Confirmed";
  static constexpr auto unknown_keys = codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      codec::field<&Confirmed::old>("old"), codec::field<&Confirmed::new_text>("new"),
      codec::field<&Confirmed::count>("count"), codec::field<&Confirmed::replaced>("replaced")};
};

struct Words {
  std::vector<std::string> refused;  // heard texts the user declined to learn
  std::vector<std::string> deleted;  // written texts deleted from the vocabulary
  std::vector<std::string> known;    // written texts already in the vocabulary
  std::vector<Confirmed> confirmed;  // pairs learned or confirmed earlier
  friend bool operator==(const Words&, const Words&) = default;
  static constexpr std::string_view record_name = "Words";
  static constexpr auto unknown_keys = codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{codec::field<&Words::refused>("refused", codec::defaulted),
                                            codec::field<&Words::deleted>("deleted", codec::defaulted),
                                            codec::field<&Words::known>("known", codec::defaulted),
                                            codec::field<&Words::confirmed>("confirmed", codec::defaulted)};
};

struct Request {
  std::string operation_id;  // the caller's; not read by the learner
  std::string typed;         // what dictation typed into the field
  std::string raw;           // the recogniser's text before rewriting; may be empty
  std::string edited;        // the field's text after the user's fix
  std::string language;      // the dictation language setting
  std::vector<std::string> spelling_known;
  bool spelling_checked = false;
  Words words;
  LearnMode mode = LearnMode::offline;
  friend bool operator==(const Request&, const Request&) = default;
  static constexpr std::string_view record_name = "Request";
  static constexpr auto unknown_keys = codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{
      codec::field<&Request::operation_id>("operation_id", codec::defaulted),
      codec::field<&Request::typed>("typed", codec::defaulted),
      codec::field<&Request::raw>("raw", codec::defaulted),
      codec::field<&Request::edited>("edited", codec::defaulted),
      codec::field<&Request::language>("language", codec::defaulted),
      codec::field<&Request::spelling_known>("spelling_known", codec::defaulted),
      codec::field<&Request::spelling_checked>("spelling_checked", codec::defaulted),
      codec::field<&Request::words>("words", codec::defaulted),
      codec::field<&Request::mode>("mode", codec::defaulted)};
};

// Why a replacement in a fix was not learned; the code is the enumerator's value.
enum class SkipReason : std::uint8_t {
  rewrite,
  case_only,
  punctuation,
  number,
  code,
  everyday_word,
  common_name,
  not_sound_alike,
  cleanup_introduced,
  language,
  refused,
  deleted,
  already_known,
  too_long,
  not_word_like,
};

// The name callers log and send ("case_only").
std::string_view skip_reason_name(SkipReason reason);

struct LearnedPair {
  std::string old;       // the heard word or words
  std::string new_text;  // the written ones
  std::uint32_t count = 1;
  bool correction_ready = false;  // seen before, and the heard text is no known word
  bool not_case_variant = true;
  friend bool operator==(const LearnedPair&, const LearnedPair&) = default;
  static constexpr std::string_view record_name = "LearnedPair";
  static constexpr auto fields = std::tuple{
      codec::field<&LearnedPair::old>("old"), codec::field<&LearnedPair::new_text>("new"),
      codec::field<&LearnedPair::count>("count"),
      codec::field<&LearnedPair::correction_ready>("correction_ready"),
      codec::field<&LearnedPair::not_case_variant>("not_case_variant")};
};

struct LearnResult {
  std::vector<LearnedPair> pairs;   // in the order found, one per distinct `old`
  std::vector<SkipReason> reasons;  // in the order met
  friend bool operator==(const LearnResult&, const LearnResult&) = default;
  static constexpr std::string_view record_name = "LearnResult";
  static constexpr auto fields =
      std::tuple{codec::field<&LearnResult::pairs>("pairs"), codec::field<&LearnResult::reasons>("reasons")};
};

// The readers of a parsed value; a value of the wrong shape or type fails with "invalid_request"
// and the decoding message.
base::Result<Request> read_request(const nlohmann::json& value);
base::Result<Words> read_words(const nlohmann::json& value);
base::Result<LearnMode> read_mode(const nlohmann::json& value);

}  // namespace zuvo::core::desktop_dictation::correction

namespace zuvo::base::codec {
template <>
struct EnumTraits<core::desktop_dictation::correction::LearnMode> {
  static constexpr std::array<std::string_view, 2> spellings = {"online", "offline"};
};
template <>
struct EnumTraits<core::desktop_dictation::correction::SkipReason> {
  static constexpr std::array<std::string_view, 15> spellings = {
      "rewrite",       "case_only",   "punctuation",     "number",   "code",
      "everyday_word", "common_name", "not_sound_alike", "cleanup_introduced",
      "language",      "refused",     "deleted",         "already_known",
      "too_long",      "not_word_like"};
};
}  // namespace zuvo::base::codec
