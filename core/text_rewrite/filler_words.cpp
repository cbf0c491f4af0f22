#include "core/text_rewrite/filler_words.h"

#include <algorithm>
#include <array>

#include "base/utf.h"
#include "core/text_rewrite/sentence_cleanup.h"
#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr std::array<std::string_view, 4> kListJoiners = {"or", "to", "with", "and"};
constexpr std::array<std::string_view, 3> kClauseJoiners = {"or", "with", "and"};
constexpr std::array<std::string_view, 6> kCopulas = {"is", "as", "was", "says", "reads", "equals"};
constexpr std::array<std::string_view, 14> kMetaWords = {
    "word",   "words", "term",   "terms",  "name",    "names",   "token",
    "tokens", "label", "labels", "marker", "markers", "acronym", "spelling"};
constexpr std::array<std::string_view, 5> kDeterminers = {"the", "this", "that", "these", "those"};
constexpr std::array<std::string_view, 11> kNamingVerbs = {
    "type",   "named",   "spelt",   "write",   "enter",   "called",
    "search", "spelled", "labeled", "replace", "labelled"};
constexpr std::array<std::string_view, 106> kFunctionWords = {
    "a",       "i",       "an",      "my",      "me",      "we",      "us",      "he",
    "it",      "to",      "in",      "on",      "at",      "of",      "by",      "if",
    "so",      "ok",      "up",      "the",     "any",     "all",     "our",     "his",
    "her",     "its",     "you",     "she",     "for",     "via",     "per",     "but",
    "let",     "now",     "one",     "two",     "out",     "off",     "this",    "that",
    "some",    "each",    "both",    "your",    "they",    "them",    "from",    "into",
    "onto",    "over",    "when",    "then",    "just",    "very",    "like",    "okay",
    "yeah",    "well",    "soon",    "next",    "last",    "more",    "also",    "only",
    "even",    "back",    "down",    "these",   "those",   "every",   "their",   "about",
    "under",   "after",   "until",   "while",   "maybe",   "again",   "right",   "later",
    "today",   "first",   "there",   "still",   "never",   "during",  "before",  "within",
    "across",  "around",  "behind",  "beyond",  "toward",  "really",  "please",  "always",
    "almost",  "another", "through", "without", "against", "between", "towards", "because",
    "tonight", "tomorrow"};

template <std::size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view word) {
  if (word.empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](std::string_view w) { return base::ascii_iequals(w, word); });
}

// Word characters of filler removal: letters, non-spacing marks, decimal digits, connector
// punctuation and the zero-width (non-)joiner.
bool is_word_char(char32_t c) {
  return is_letter(c) || is_nonspacing_mark(c) || is_decimal_digit(c) ||
         is_connector_punctuation(c) || c == 0x200C || c == 0x200D;
}

bool is_capital(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : is_uppercase(c); }

bool is_sentence_end(char32_t c) {
  return c == '!' || c == '.' || c == '?' || c == 0x2026 || c == 0x3002 || c == 0xFF01 ||
         c == 0xFF1F;
}

bool is_hyphen(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2011; }

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

bool starts_with_capital(std::string_view word) {
  return !word.empty() && is_capital(char_at(word, 0).cp);
}

bool word_char_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_word_char(char_at(text, pos).cp);
}

bool word_char_before(std::string_view text, std::size_t pos) {
  return pos > 0 && is_word_char(char_before(text, pos).cp);
}

std::size_t skip_spaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_space_or_tab(text[pos])) ++pos;
  return pos;
}

std::size_t word_end(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const Char c = char_at(text, pos);
    if (!is_word_char(c.cp)) break;
    pos = c.end;
  }
  return pos;
}

struct Word {
  std::string_view text;
  std::size_t start = 0;
  std::size_t end = 0;
};

// The word at `pos` after spaces and tabs; empty when a non-word character stands there.
Word first_word(std::string_view text, std::size_t pos) {
  const std::size_t start = skip_spaces(text, pos);
  const std::size_t end = word_end(text, start);
  return {text.substr(start, end - start), start, end};
}

// The word that ends at `end` after skipping spaces and tabs backwards.
Word last_word(std::string_view text, std::size_t end) {
  while (end > 0 && is_space_or_tab(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0) {
    const Char c = char_before(text, start);
    if (!is_word_char(c.cp)) break;
    start = c.start;
  }
  return {text.substr(start, end - start), start, end};
}

bool look_ahead(std::string_view rest) {
  const auto word = first_content_word(rest);
  if (!word) return false;
  if (*word == "I") return true;
  return !starts_with_capital(*word);
}

struct Span {
  std::size_t start;
  std::size_t end;
  std::size_t open_len;
  std::size_t close_len;
};

std::vector<Span> quoted_spans(std::string_view text) {
  std::vector<Span> spans;
  bool escaped = false;
  char32_t closer = 0;
  std::size_t open_at = 0;
  std::size_t open_len = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    i = c.end;
    if (escaped) {
      escaped = false;
      continue;
    }
    if (c.cp == '\\') {
      escaped = true;
      continue;
    }
    if ((c.cp == '\'' || c.cp == 0x2019) && word_char_before(text, c.start) &&
        word_char_at(text, c.end)) {
      continue;  // an apostrophe inside a word
    }
    if (closer != 0) {
      if (c.cp == closer) {
        spans.push_back({open_at, c.end, open_len, c.end - c.start});
        closer = 0;
      }
      continue;
    }
    switch (c.cp) {
      case '"':
      case '`':
        closer = c.cp;
        break;
      case '\'':
        if (!word_char_before(text, c.start)) closer = '\'';
        break;
      case 0xAB:
        closer = 0xBB;
        break;
      case 0x2018:
        closer = 0x2019;
        break;
      case 0x201C:
        closer = 0x201D;
        break;
      default:
        break;
    }
    if (closer != 0) {
      open_at = c.start;
      open_len = c.end - c.start;
    }
  }
  return spans;
}

bool is_ambiguous(std::string_view lowered_filler) {
  const auto& list = ambiguous_fillers();
  return std::any_of(list.begin(), list.end(),
                     [&](const AmbiguousFiller& a) { return a.word == lowered_filler; });
}

class FillerPass {
 public:
  FillerPass(std::string_view text, const std::vector<std::string>& fillers)
      : text_(text), folded_(fold_with_map(text)), spans_(quoted_spans(text)) {
    for (const auto& f : fillers) {
      std::string lowered = lower_each(f);
      if (lowered.empty()) continue;
      const bool builtin = is_builtin_filler(lowered);
      const bool ambiguous = builtin && is_ambiguous(lowered);
      fillers_.push_back({std::move(lowered), builtin, ambiguous});
    }
  }

  base::Result<std::string> run() {
    if (fillers_.empty()) return std::string(text_);
    std::size_t pos = 0;
    while (pos < text_.size()) {
      const Char c = char_at(text_, pos);
      const bool here = is_word_char(c.cp);
      const bool before = word_char_before(text_, pos);
      if (here != before) {
        if (here) analyse_mention(pos);
        if (const std::size_t next = try_fillers(pos); next != npos) {
          pos = next;
          continue;
        }
      }
      if (!copy_char(c))
        return base::fail("text_too_long", "text without fillers is over the limit");
      pos = c.end;
    }
    if (!removed_) return std::string(text_);
    std::string collapsed = collapse_spaces(out_);
    const std::size_t lead = collapsed.find_first_not_of(",. ");
    return lead == std::string::npos ? std::string() : collapsed.substr(lead);
  }

 private:
  struct Filler {
    std::string lowered;
    bool builtin;
    bool ambiguous;
  };

  const Span* span_around(std::size_t pos) const {
    for (const auto& s : spans_) {
      if (s.start < pos && pos < s.end) return &s;
    }
    return nullptr;
  }

  bool inside_quote(std::size_t start, std::size_t end) const {
    return std::any_of(spans_.begin(), spans_.end(),
                       [&](const Span& s) { return start >= s.start && end <= s.end; });
  }

  // Only spaces, tabs, commas and list joiners, with at least one comma or joiner.
  bool gap_continues_list(std::string_view gap) const {
    bool joined = false;
    for (std::size_t i = 0; i < gap.size();) {
      if (is_space_or_tab(gap[i])) {
        ++i;
      } else if (gap[i] == ',') {
        joined = true;
        ++i;
      } else {
        const std::size_t end = word_end(gap, i);
        if (end == i || !in_list(kListJoiners, gap.substr(i, end - i))) return false;
        joined = true;
        i = end;
      }
    }
    return joined;
  }

  void analyse_mention(std::size_t pos) {
    const std::size_t wend = word_end(text_, pos);
    const std::string_view word = text_.substr(pos, wend - pos);
    const Span* span = span_around(pos);
    const std::size_t unit_start = span ? span->start : pos;
    const std::size_t unit_end = span ? span->end : wend;

    bool continues = false;
    if (mention_mode_ && !in_list(kListJoiners, word) && unit_start >= mention_end_) {
      if (gap_continues_list(text_.substr(mention_end_, unit_start - mention_end_))) {
        continues = true;
      } else {
        mention_mode_ = false;
      }
    }
    if (span) {
      const std::size_t inner_start = span->start + span->open_len;
      const std::string_view inner =
          text_.substr(inner_start, span->end - span->close_len - inner_start);
      if (trim_white_space(inner) != word) return;
    }
    if (in_list(kListJoiners, word) || in_list(kCopulas, word) ||
        base::ascii_iequals(word, "for")) {
      return;
    }
    if (continues || mention_starts(word, unit_start, unit_end)) {
      mention_mode_ = true;
      mention_end_ = unit_end;
    }
  }

  bool mention_starts(std::string_view word, std::size_t unit_start, std::size_t unit_end) const {
    // Label: "filler: um", "x = um".
    std::size_t p = unit_start;
    while (p > 0 && is_space_or_tab(text_[p - 1])) --p;
    if (p > 0 && (text_[p - 1] == ':' || text_[p - 1] == '=')) {
      return continues_as_mention(text_, unit_end, true);
    }
    const Word before = last_word(text_, unit_start);
    // Meta word: "the word um is …".
    if (in_list(kMetaWords, before.text) && ends_with_determiner(text_.substr(0, before.start)) &&
        continues_as_mention(text_, unit_end, false)) {
      return true;
    }
    // Naming verb: "replace um with uh …".
    if (in_list(kNamingVerbs, before.text) && naming_verb_pattern(unit_end)) return true;
    // Copula after a meta word: "the word is um, …".
    if (is_builtin_filler(word) && in_list(kCopulas, before.text)) {
      const Word meta = last_word(text_, before.start);
      if (in_list(kMetaWords, meta.text) && ends_with_determiner(text_.substr(0, meta.start)) &&
          continues_as_mention(text_, unit_end, true)) {
        return true;
      }
    }
    return false;
  }

  bool naming_verb_pattern(std::size_t unit_end) const {
    const Word joiner = first_word(text_, unit_end);
    if (!in_list(kListJoiners, joiner.text)) return false;
    std::size_t p = joiner.end;
    bool quoted = false;
    while (p < text_.size()) {
      const Char c = char_at(text_, p);
      if (c.cp == ' ' || c.cp == '\t') {
        p = c.end;
      } else if (c.cp == '"' || c.cp == '\'' || c.cp == '`' || c.cp == 0x201C || c.cp == 0x2018 ||
                 c.cp == 0xAB) {
        quoted = true;
        p = c.end;
      } else {
        break;
      }
    }
    const std::size_t end = word_end(text_, p);
    const std::string_view named = text_.substr(p, end - p);
    if (named.empty() || !(quoted || is_builtin_filler(named))) return false;
    const auto content = first_content_word(text_.substr(end));
    return !content || *content == "I" || !starts_with_capital(*content);
  }

  bool keeps_name(std::size_t start, std::size_t end) const {
    std::size_t p = start;
    while (p > 0 && is_space_or_tab(text_[p - 1])) --p;
    if (!word_char_before(text_, p)) return false;
    if (!is_capital(char_at(text_, start).cp) || end >= text_.size()) return false;
    if (!is_space_or_tab(text_[end])) return false;
    const Word next = first_word(text_, end);
    return starts_with_capital(next.text) && next.text != "I";
  }

  bool all_letters_upper(std::size_t start, std::size_t end) const {
    for (std::size_t i = start; i < end;) {
      const Char c = char_at(text_, i);
      if (is_letter(c.cp) && !is_uppercase(c.cp)) return false;
      i = c.end;
    }
    return true;
  }

  // The position after a removed filler, or npos when none is removed here.
  std::size_t try_fillers(std::size_t pos) {
    const std::size_t f = folded_.to_folded(pos);
    const std::string_view folded(folded_.text);
    for (const auto& filler : fillers_) {
      if (!folded.substr(f).starts_with(filler.lowered)) continue;
      const std::size_t end = folded_.to_original(f + filler.lowered.size());
      if (end == npos || end <= pos) continue;
      const bool last_word_char = is_word_char(char_before(text_, end).cp);
      if (end == text_.size() ? !last_word_char : last_word_char == word_char_at(text_, end)) {
        continue;
      }
      if (pos > 0) {
        const Char b = char_before(text_, pos);
        if (is_hyphen(b.cp) && word_char_before(text_, b.start)) continue;
      }
      if (end < text_.size()) {
        const Char a = char_at(text_, end);
        if (is_hyphen(a.cp) && word_char_at(text_, a.end)) continue;
      }
      if (filler.builtin) {
        if (inside_quote(pos, end)) continue;
        if (mention_mode_ && end <= mention_end_) continue;
        if (keeps_name(pos, end)) continue;
        if (filler.ambiguous && all_letters_upper(pos, end)) continue;
      }
      return remove(pos, end);
    }
    return npos;
  }

  std::size_t remove(std::size_t start, std::size_t end) {
    std::size_t q = out_.size();
    while (q > 0 && is_space_or_tab(out_[q - 1])) --q;
    const bool after_end =
        q > 0 && (out_[q - 1] == '\n' || is_sentence_end(char_before(out_, q).cp));
    const bool sentence_start = q == 0 || after_end;
    if (after_end && is_capital(char_at(text_, start).cp)) capitalize_next_ = true;

    std::size_t i = end;
    if (i < text_.size()) {
      const Char c = char_at(text_, i);
      if (c.cp == 0x2013 || c.cp == 0x2014) i = c.end;
    }
    if (i < text_.size()) {
      const Char c = char_at(text_, i);
      if (is_hyphen(c.cp) && !word_char_at(text_, c.end)) i = c.end;
    }
    while (i < text_.size() && (is_space_or_tab(text_[i]) || text_[i] == ',')) ++i;
    if (i < text_.size() && is_sentence_end(char_at(text_, i).cp)) {
      if (sentence_start) {
        while (i < text_.size()) {
          const Char c = char_at(text_, i);
          if (!is_sentence_end(c.cp) && c.cp != ' ' && c.cp != '\t') break;
          i = c.end;
        }
      } else {
        while (!out_.empty() && (is_space_or_tab(out_.back()) || out_.back() == ','))
          out_.pop_back();
      }
    }
    removed_ = true;
    return i;
  }

  bool copy_char(const Char& c) {
    const std::string_view bytes = text_.substr(c.start, c.end - c.start);
    if (capitalize_next_ && c.cp != ' ' && c.cp != '\t') {
      capitalize_next_ = false;
      const bool lower =
          c.cp < 0x80 ? (c.cp >= 'a' && c.cp <= 'z') : (c.cp >= 0xAA && is_lowercase(c.cp));
      if (lower && c.valid && !word_has_capital(c.start)) {
        std::string upper;
        append_upper(upper, c.cp);
        return append_bounded(out_, upper);
      }
    }
    return append_bounded(out_, bytes);
  }

  bool word_has_capital(std::size_t pos) const {
    const std::size_t end = word_end(text_, pos);
    for (std::size_t i = pos; i < end;) {
      const Char c = char_at(text_, i);
      if (is_capital(c.cp)) return true;
      i = c.end;
    }
    return false;
  }

  std::string_view text_;
  FoldedText folded_;
  std::vector<Span> spans_;
  std::vector<Filler> fillers_;
  std::string out_;
  bool mention_mode_ = false;
  std::size_t mention_end_ = 0;
  bool capitalize_next_ = false;
  bool removed_ = false;
};

}  // namespace

const std::vector<std::string_view>& builtin_fillers() {
  static const std::vector<std::string_view> list = {"uh",
                                                     "uhh",
                                                     "uhhh",
                                                     "uhm",
                                                     "umm",
                                                     "ehh",
                                                     "ehm",
                                                     "ahm",
                                                     "hmm",
                                                     "hm",
                                                     "mmm",
                                                     "\u0445\u043C",
                                                     "\u043C\u043C\u043C"};
  return list;
}

const std::vector<AmbiguousFiller>& ambiguous_fillers() {
  static const std::vector<AmbiguousFiller> list = {
      {"um", "German at/around; Portuguese a/one"},
      {"er", "German he; Dutch there; Danish, Norwegian and Swedish is"},
      {"erm", "Catalan barren land"},
      {"ah", "Somali copula; an interjection in Spanish, Italian, French and German"},
      {"ahh", "an interjection that carries meaning, not only a pause"},
  };
  return list;
}

bool is_builtin_filler(std::string_view word) {
  if (word.empty()) return false;
  const std::string lowered = lower_each(word);
  const auto& common = builtin_fillers();
  if (std::find(common.begin(), common.end(), lowered) != common.end()) return true;
  return is_ambiguous(lowered);
}

std::vector<std::string> filler_list_for_take(const std::vector<std::string>& user_fillers,
                                              bool ambiguous_on) {
  std::vector<std::string> list(builtin_fillers().begin(), builtin_fillers().end());
  if (ambiguous_on) {
    for (const auto& a : ambiguous_fillers()) list.emplace_back(a.word);
  }
  for (const auto& f : user_fillers) {
    if (!is_builtin_filler(f)) list.push_back(f);
  }
  return list;
}

base::Result<std::string> remove_fillers(std::string_view text,
                                         const std::vector<std::string>& fillers) {
  return FillerPass(text, fillers).run();
}

bool continues_as_mention(std::string_view text, std::size_t position, bool fallback) {
  const std::size_t p = skip_spaces(text, position);
  if (p >= text.size()) return fallback;
  if (text[p] == ',') {
    std::size_t item = p + 1;
    for (int n = 0; n < 8; ++n) {
      const Word w = first_word(text, item);
      if (w.text.empty()) return false;
      if (is_builtin_filler(w.text)) return true;
      if (in_list(kClauseJoiners, w.text)) return look_ahead(text.substr(w.end));
      const std::size_t after = skip_spaces(text, w.end);
      if (after >= text.size() || text[after] != ',') return false;
      item = after + 1;
    }
    return false;
  }
  if (!is_word_char(char_at(text, p).cp)) return fallback;
  const Word w = first_word(text, p);
  if (starts_with_capital(w.text) && w.text != "I") return false;
  if (in_list(kClauseJoiners, w.text)) return look_ahead(text.substr(w.end));
  if (fallback) return false;
  if (in_list(kCopulas, w.text)) return look_ahead(text.substr(w.end));
  return !in_list(kFunctionWords, w.text);
}

std::optional<std::string> first_content_word(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && (is_space_or_tab(text[p]) || text[p] == ',')) ++p;
  for (int n = 0; n < 4; ++n) {
    const Word w = first_word(text, p);
    if (w.text.empty()) return std::nullopt;
    if (!is_builtin_filler(w.text)) return std::string(w.text);
    p = w.end;
  }
  return std::nullopt;
}

bool ends_with_determiner(std::string_view text) {
  const Word last = last_word(text, text.size());
  if (in_list(kDeterminers, last.text)) return true;
  return in_list(kDeterminers, last_word(text, last.start).text);
}

}  // namespace zuvo::core::text_rewrite
