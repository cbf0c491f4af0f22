#include "core/text_rewrite/sentence_cleanup.h"

#include <array>

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

bool is_back_channel(std::string_view tail) {
  static constexpr std::array<std::string_view, 8> kPhrases = {
      "oh", "yeah", "uhhuh", "mmhmm", "uh-huh", "uh huh", "mm-hmm", "mm hmm"};
  for (const auto p : kPhrases) {
    if (tail == p) return true;
  }
  // "oh yeah", "oh, yeah", "oh,, yeah": at least one comma or space between the two words.
  if (tail.size() > 6 && tail.starts_with("oh") && tail.ends_with("yeah")) {
    const std::string_view middle = tail.substr(2, tail.size() - 6);
    return middle.find_first_not_of(", ") == std::string_view::npos;
  }
  return false;
}

bool is_sentence_mark(char c) { return c == '.' || c == '!' || c == '?'; }

}  // namespace

base::Result<std::string> capitalize_first(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    if (c.valid && is_letter(c.cp)) {
      std::string upper;
      append_upper(upper, c.cp);
      std::string out;
      if (!append_bounded(out, text.substr(0, c.start)) || !append_bounded(out, upper) ||
          !append_bounded(out, text.substr(c.end))) {
        return base::fail("text_too_long", "capitalised text is over the limit");
      }
      return out;
    }
    i = c.end;
  }
  return std::string(text);
}

std::string collapse_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    if (ch == ' ' && !out.empty() && out.back() == ' ') continue;
    if ((ch == ',' || ch == '.') && !out.empty() && out.back() == ' ') out.pop_back();
    out += ch;
  }
  return std::string(trim_white_space(out));
}

std::string strip_trailing_phantom(std::string_view text) {
  if (text.size() < 2) return std::string(text);
  // Marks from the last one backwards; a mark must be followed directly by white space.
  for (std::size_t mark = text.size() - 1; mark-- > 0;) {
    if (!is_sentence_mark(text[mark])) continue;
    const Char next = char_at(text, mark + 1);
    if (!is_white_space(next.cp)) continue;
    std::string_view tail = trim_white_space(text.substr(mark + 1));
    while (!tail.empty() && is_sentence_mark(tail.back())) tail.remove_suffix(1);
    if (tail.size() < 2) continue;
    if (is_back_channel(lower_each(tail))) return std::string(text.substr(0, mark + 1));
  }
  return std::string(text);
}

}  // namespace zuvo::core::text_rewrite
