#include "core/desktop_dictation/correction/context_swap.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/desktop_dictation/correction/text_forms.h"
#include "core/desktop_dictation/correction/word_checks.h"
#include "core/desktop_dictation/correction/word_distance.h"
#include "core/desktop_dictation/correction/word_lists.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

struct Term {
  std::string written;
  std::string folded;
};

bool holds_digit(std::u32string_view chars) { return std::any_of(chars.begin(), chars.end(), is_numeric); }

std::vector<Term> candidates(std::span<const std::string> terms) {
  std::vector<Term> out;
  for (const std::string& term : terms) {
    for (const std::string& word : collect_words(term)) {
      std::string written = trim_to_alphanumeric(word);
      const std::u32string chars = to_chars(written);
      if (chars.size() < 4 || holds_digit(chars) || looks_technical(written)) continue;
      std::string folded = fold_for_match(written);
      if (is_everyday_word(folded)) continue;
      if (std::any_of(out.begin(), out.end(), [&](const Term& t) { return t.folded == folded; })) continue;
      out.push_back({std::move(written), std::move(folded)});
    }
  }
  return out;
}

bool is_token_char(char32_t c) { return is_alphanumeric(c) || c == U'\'' || c == U'\u2019' || c == U'-'; }

std::string first_char(std::string_view text) {
  const std::u32string chars = to_chars(text);
  return chars.empty() ? std::string() : to_utf8(std::u32string_view(chars).substr(0, 1));
}

// The written form that replaces the token, or the token itself.
std::string swap_token(const std::string& token, const std::vector<Term>& terms) {
  const std::u32string chars = to_chars(token);
  if (chars.size() < 4 || holds_digit(chars)) return token;
  const std::string folded = fold_for_match(token);
  if (is_everyday_word(folded)) return token;
  if (std::any_of(terms.begin(), terms.end(), [&](const Term& t) { return t.folded == folded; })) return token;

  const std::string start = first_char(folded);
  const Term* best = nullptr;
  std::size_t best_distance = 0;
  for (const Term& term : terms) {
    if (first_char(term.folded) != start) continue;
    const std::size_t distance = osa_distance(folded, term.folded);
    if (distance > 2 || !sounds_alike(token, term.written)) continue;
    if (best == nullptr || distance < best_distance) best = &term, best_distance = distance;
  }
  return best ? best->written : token;
}

}  // namespace

std::string context_swap(std::string_view text, std::span<const std::string> terms) {
  const std::vector<Term> list = candidates(terms);
  if (list.empty()) return std::string(text);

  // Walk byte offsets so that everything not replaced is copied exactly as it came.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::string out;
  std::int64_t token_start = -1;
  const auto flush = [&](std::int64_t end) {
    if (token_start < 0) return;
    const auto from = static_cast<std::size_t>(token_start);
    out += swap_token(std::string(text.substr(from, static_cast<std::size_t>(end) - from)), list);
    token_start = -1;
  };
  for (std::int64_t i = 0; i < length;) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && is_token_char(static_cast<char32_t>(c))) {
      if (token_start < 0) token_start = start;
      continue;
    }
    flush(start);
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  flush(length);
  return out;
}

}  // namespace zuvo::core::desktop_dictation::correction
