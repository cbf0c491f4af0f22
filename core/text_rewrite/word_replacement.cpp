#include "core/text_rewrite/word_replacement.h"

#include <algorithm>
#include <tuple>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

struct Span {
  std::size_t start;
  std::size_t end;
};

bool is_word_char(char32_t c) { return (is_letter(c) || is_number(c)) && !is_no_space_script(c); }

bool is_boundary_mark(char32_t c) { return is_mark(c) && !is_no_space_script(c); }

bool starts_word(char32_t c) { return is_letter(c) || is_number(c) || c == '_'; }

base::Result<std::string> too_long() {
  return base::fail("text_too_long", "replaced text is over the limit");
}

// Occurrences of `needle` in `hay`, left to right, without overlap.
std::vector<std::size_t> occurrences(std::string_view hay, std::string_view needle) {
  std::vector<std::size_t> found;
  if (needle.empty()) return found;
  for (std::size_t at = hay.find(needle); at != std::string_view::npos;
       at = hay.find(needle, at + needle.size())) {
    found.push_back(at);
  }
  return found;
}

// Whether `token` (lower-cased) is within one edit of `entry`, as the learned-word rule counts.
bool within_one_edit(const std::u32string& token, const std::u32string& entry) {
  const std::size_t tn = token.size();
  const std::size_t en = entry.size();
  if ((tn > en ? tn - en : en - tn) > 1) return false;
  const std::size_t shorter = std::min(tn, en);
  std::size_t i = 0;
  while (i < shorter && token[i] == entry[i]) ++i;
  if (i == shorter) return true;
  const std::u32string_view t(token);
  const std::u32string_view e(entry);
  if (tn == en) {
    if (t.substr(i + 1) == e.substr(i + 1)) return true;
    return i + 1 < tn && t[i] == e[i + 1] && t[i + 1] == e[i] && t.substr(i + 2) == e.substr(i + 2);
  }
  if (tn > en) return t.substr(i + 1) == e.substr(i);
  return t.substr(i) == e.substr(i + 1);
}

bool continues_token(char32_t c) {
  return is_letter(c) || is_number(c) || c == '\'' || c == '-' || c == 0x2019;
}

}  // namespace

base::Result<std::string> replace_whole_word(std::string_view text, std::string_view from,
                                             std::string_view to, bool protect_existing) {
  if (from.empty()) return std::string(text);
  const FoldedText folded = fold_with_map(text);
  const std::string folded_from = lower_each(from);
  const std::string folded_to = lower_each(to);

  std::vector<Span> protected_spans;
  if (protect_existing && folded_from.size() < folded_to.size() &&
      folded_to.find(folded_from) != std::string::npos) {
    for (const std::size_t at : occurrences(folded.text, folded_to)) {
      const std::size_t start = folded.to_original(at);
      const std::size_t end = folded.to_original(at + folded_to.size());
      if (start != std::string_view::npos && end != std::string_view::npos) {
        protected_spans.push_back({start, end});
      }
    }
  }

  bool any_no_space = false;
  for (std::size_t i = 0; i < from.size();) {
    const Char c = char_at(from, i);
    any_no_space = any_no_space || is_no_space_script(c.cp);
    i = c.end;
  }
  const char32_t first = char_at(from, 0).cp;
  const char32_t last = char_before(from, from.size()).cp;
  const bool check_start = !any_no_space && starts_word(first);
  const bool check_end = !any_no_space && (starts_word(last) || is_mark(last));

  std::string out;
  std::size_t copied = 0;
  for (const std::size_t at : occurrences(folded.text, folded_from)) {
    const std::size_t start = folded.to_original(at);
    const std::size_t end = folded.to_original(at + folded_from.size());
    if (start == std::string_view::npos || end == std::string_view::npos) continue;
    if (check_start) {
      std::size_t p = start;
      while (p > 0 && is_boundary_mark(char_before(text, p).cp)) p = char_before(text, p).start;
      if (p > 0 && is_word_char(char_before(text, p).cp)) continue;
    }
    if (check_end && end < text.size()) {
      const char32_t next = char_at(text, end).cp;
      if (is_word_char(next) || is_boundary_mark(next)) continue;
    }
    const bool is_protected =
        std::any_of(protected_spans.begin(), protected_spans.end(),
                    [&](const Span& s) { return start >= s.start && end <= s.end; });
    if (is_protected) continue;
    if (!append_bounded(out, text.substr(copied, start - copied)) || !append_bounded(out, to)) {
      return too_long();
    }
    copied = end;
  }
  if (!append_bounded(out, text.substr(copied))) return too_long();
  return out;
}

bool pair_order(const WordPair& a, const WordPair& b) {
  const std::string la = lower_each(a.heard);
  const std::string lb = lower_each(b.heard);
  return std::tie(la, a.heard, a.replacement) < std::tie(lb, b.heard, b.replacement);
}

void sort_corrections(std::vector<WordPair>& pairs) {
  struct Keyed {
    std::size_t length;
    std::string lowered;
    WordPair pair;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(pairs.size());
  for (auto& p : pairs) {
    keyed.push_back({char_count(p.heard), lower_each(p.heard), std::move(p)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.length != b.length) return a.length > b.length;
    return std::tie(a.lowered, a.pair.heard, a.pair.replacement) <
           std::tie(b.lowered, b.pair.heard, b.pair.replacement);
  });
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = std::move(keyed[i].pair);
}

base::Result<std::string> apply_corrections(std::string_view text,
                                            std::vector<WordPair> corrections,
                                            bool protect_existing) {
  sort_corrections(corrections);
  std::string current(text);
  for (const auto& c : corrections) {
    auto next = replace_whole_word(current, c.heard, c.replacement, protect_existing);
    if (!next) return next;
    current = std::move(*next);
  }
  return current;
}

base::Result<std::string> fuzzy_learned_replace(std::string_view text,
                                                const std::vector<WordPair>& learned) {
  std::vector<WordPair> sorted = learned;
  std::stable_sort(sorted.begin(), sorted.end(), pair_order);

  struct Entry {
    std::u32string word;
    const std::string* replacement;
  };
  std::vector<Entry> table;
  for (const auto& p : sorted) {
    std::u32string word = lower_chars(p.heard);
    if (word.size() < 4) continue;
    if (std::any_of(word.begin(), word.end(), [](char32_t c) { return is_white_space(c); })) {
      continue;
    }
    if (!table.empty() && table.back().word == word) continue;
    table.push_back({std::move(word), &p.replacement});
  }
  if (table.empty()) return std::string(text);

  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const Char c = char_at(text, i);
    if (!(is_letter(c.cp) || is_number(c.cp))) {
      if (!append_bounded(out, text.substr(c.start, c.end - c.start))) {
        return base::fail("text_too_long", "replaced text is over the limit");
      }
      i = c.end;
      continue;
    }
    std::size_t end = c.end;
    std::size_t chars = 1;
    while (end < text.size()) {
      const Char n = char_at(text, end);
      if (!continues_token(n.cp)) break;
      end = n.end;
      ++chars;
    }
    const std::string_view token = text.substr(i, end - i);
    std::string_view written = token;
    if (chars >= 4) {
      const std::u32string lowered = lower_chars(token);
      for (const auto& e : table) {
        if (within_one_edit(lowered, e.word)) {
          written = *e.replacement;
          break;
        }
      }
    }
    if (!append_bounded(out, written)) {
      return base::fail("text_too_long", "replaced text is over the limit");
    }
    i = end;
  }
  return out;
}

}  // namespace zuvo::core::text_rewrite
