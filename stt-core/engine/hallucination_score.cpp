#include "stt-core/engine/hallucination_score.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace zuvo::stt_core::engine {
namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lower-cased ASCII letters and digits, with every non-ASCII byte kept: a word's comparison key.
std::string word_key(std::string_view word) {
  std::string key;
  for (const char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || std::isalnum(u) != 0) key += static_cast<char>(std::tolower(u));
  }
  return key;
}

}  // namespace

std::uint8_t hallucination_score(std::string_view text) {
  std::vector<std::string> keys;
  bool any_text = false;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const auto start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i == start) break;
    any_text = true;
    if (auto key = word_key(text.substr(start, i - start)); !key.empty()) keys.push_back(key);
  }
  if (!any_text) return 0;
  if (keys.empty()) return 90;
  std::size_t repeats = 0;
  for (std::size_t k = 1; k < keys.size(); ++k) repeats += keys[k] == keys[k - 1] ? 1 : 0;
  const double rating = static_cast<double>(repeats) / static_cast<double>(keys.size());
  return static_cast<std::uint8_t>(std::lround(rating * 100));
}

}  // namespace zuvo::stt_core::engine
