#include "hub/dictation/take/online/start_message.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "desktop/dictation_socket/take_request.h"
#include "hub/dictation/take/online/language_selection.h"
#include "hub/dictation/take/parts/take_text.h"

namespace zuvo::hub::dictation::take::online {

namespace {

constexpr std::size_t kListLimit = 500;
constexpr std::size_t kLongestWord = 64;

std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Adds a trimmed entry of 1 to 64 characters not seen before; true when added.
bool keep(std::vector<std::string>& out, std::string_view entry) {
  entry = trim_space(entry);
  const auto n = char_count(entry);
  if (n == 0 || n > kLongestWord || std::ranges::find(out, entry) != out.end()) return false;
  out.emplace_back(entry);
  return true;
}

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::vector<std::string> recognition_vocabulary(const desktop::my_words_windows::AccountWords* words,
                                                const std::vector<std::string>& screen_terms) {
  if (!words) return desktop::my_words_windows::merge_take_terms(screen_terms, {}, {});
  return desktop::my_words_windows::take_context_terms(*words, screen_terms);
}

std::optional<std::string> cleanup_words_text(const desktop::my_words_windows::AccountWords* words) {
  if (!words) return std::nullopt;
  const auto corrections = desktop::my_words_windows::take_cleanup_corrections(*words);
  if (!corrections) return std::nullopt;
  return dump(*corrections);
}

std::vector<std::string> recognition_vocabulary(const AccountWords* words, const std::vector<std::string>& screen_terms) {
  std::vector<std::string> out;
  for (const auto& term : screen_terms) keep(out, term);
  if (!words) return out;
  for (const auto* list : {&words->words, &words->phrases}) {
    std::size_t kept = 0;
    for (const auto& word : *list) {
      if (kept == kListLimit) break;
      if (keep(out, word)) ++kept;
    }
  }
  return out;
}

std::string compose_start_message(std::string_view entry_id, const std::vector<std::string>& vocabulary,
                                  const std::optional<std::string>& cleanup_words, const StartMessageOptions& options) {
  std::string text = desktop::dictation_socket::realtime_capabilities(entry_id, 16000);

  std::optional<nlohmann::json> words_value;
  if (cleanup_words) {
    if (auto parsed = nlohmann::json::parse(*cleanup_words, nullptr, false); !parsed.is_discarded()) words_value = parsed;
  }
  if (!vocabulary.empty() || words_value) {
    if (auto message = nlohmann::json::parse(text, nullptr, false); message.is_object()) {
      if (!vocabulary.empty()) message["contextTerms"] = vocabulary;
      if (words_value) message["cleanupWords"] = *words_value;
      text = dump(message);
    }
  }

  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return text;
  const std::string level = ascii_lower(trim_space(options.cleanup_level));
  const bool cleanup_off = level == "off";
  message["cleanupLevel"] = level;
  if (options.destination) message["destination"] = *options.destination;
  if (options.custom_style && !cleanup_off) {
    // A stored style that no longer parses is left out rather than sent as a string.
    if (auto style = nlohmann::json::parse(*options.custom_style, nullptr, false); !style.is_discarded()) {
      message["customStyle"] = style;
    }
  }
  message["lists"] = options.lists_allowed && !cleanup_off;
  message["marker"] = options.marker_style;
  message["appliesWordsOnDevice"] = true;
  const std::string selection = normalize_language_selection(options.language_selection);
  if (selection != "auto") {
    message["languageSelection"] = selection;
    if (selection.find_first_of(" +,") == std::string::npos) message["language"] = selection;
  }
  return dump(message);
}

}  // namespace zuvo::hub::dictation::take::online
