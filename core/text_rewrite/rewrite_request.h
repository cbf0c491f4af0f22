#pragma once
// Reading a text rewrite request: every key checked against its type and limit. A malformed
// request reads as nothing; the caller then answers no result.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/text_rewrite/insertion_spacing.h"
#include "core/text_rewrite/snippets.h"
#include "core/text_rewrite/word_replacement.h"

namespace zuvo::core::text_rewrite {

inline constexpr std::size_t kMaxRequestTextBytes = 131'072;
inline constexpr std::size_t kMaxListEntries = 2'048;
inline constexpr std::size_t kMaxListStringBytes = 8'192;
inline constexpr std::size_t kMaxLanguageBytes = 128;

// The keys every operation reads and checks.
struct RewriteRequest {
  std::string text;
  std::string operation;
  std::vector<WordPair> corrections;
  std::vector<Snippet> snippets;
  std::vector<WordPair> learned;
  std::vector<std::string> fillers;  // trimmed, empty ones dropped
  bool remove_fillers = false;
  bool smart_capitalize = false;
  bool fuzzy_enabled = false;
  PlaceholderValues values;
};

// The common block; nothing for a wrong policy, text, operation type or malformed key.
std::optional<RewriteRequest> read_rewrite_request(const nlohmann::json& request);

// Keys that only some operations read. Each gives nothing when malformed.
struct ApplyLanguage {
  std::optional<std::string> language;
  std::optional<std::string> detected_language;
  bool code_switching = false;
};
std::optional<ApplyLanguage> read_apply_language(const nlohmann::json& request);
std::optional<InsertionSpacingRequest> read_insertion_spacing(const nlohmann::json& request);
std::optional<WordPair> read_replace_word(const nlohmann::json& request);  // {from, to}
std::optional<std::vector<std::string>> read_terms(const nlohmann::json& request);
std::optional<bool> read_server_final(const nlohmann::json& request);

}  // namespace zuvo::core::text_rewrite
