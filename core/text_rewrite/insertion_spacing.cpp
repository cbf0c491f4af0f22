#include "core/text_rewrite/insertion_spacing.h"

#include "core/text_rewrite/text_chars.h"
#include "text-spacing/needs_leading_space.h"

namespace zuvo::core::text_rewrite {
namespace {

bool is_sentence_start_mark(char32_t c) {
  return c == '!' || c == '.' || c == '?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
}

bool is_opening_mark(char32_t c) {
  switch (c) {
    case '"':
    case '\'':
    case '(':
    case '*':
    case '[':
    case '_':
    case '`':
    case '{':
    case 0xA1:
    case 0xAB:
    case 0xBF:
    case 0x201C:
    case 0x2018:
      return true;
    default:
      return false;
  }
}

bool starts_sentence(std::string_view context) {
  if (context.empty()) return true;
  std::size_t end = context.size();
  while (end > 0) {
    const Char c = char_before(context, end);
    if (!is_white_space(c.cp) && !is_invisible_format(c.cp)) {
      if (is_sentence_start_mark(c.cp)) return true;
      break;
    }
    end = c.start;
  }
  if (end == 0) return true;
  // Otherwise only a line break right at the end (format characters aside) starts one.
  end = context.size();
  while (end > 0) {
    const Char c = char_before(context, end);
    if (!is_invisible_format(c.cp)) return c.cp == '\n';
    end = c.start;
  }
  return true;
}

bool is_lower_case_letter(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return c >= 0xAA && is_lowercase(c);
}

base::Result<std::string> capitalize_at_start(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Char c = char_at(text, i);
    if (is_white_space(c.cp) || is_opening_mark(c.cp)) {
      i = c.end;
      continue;
    }
    if (!c.valid || !is_lower_case_letter(c.cp)) break;
    std::string upper;
    append_upper(upper, c.cp);
    std::string out;
    if (!append_bounded(out, text.substr(0, c.start)) || !append_bounded(out, upper) ||
        !append_bounded(out, text.substr(c.end))) {
      return base::fail("text_too_long", "capitalised insertion is over the limit");
    }
    return out;
  }
  return std::string(text);
}

}  // namespace

base::Result<std::string> fit_insertion(std::string_view text,
                                        const InsertionSpacingRequest& request) {
  std::string out(text);
  if (request.preceding_context) {
    const std::string_view context = *request.preceding_context;
    if (request.capitalize_at_sentence_start && starts_sentence(context)) {
      auto capitalised = capitalize_at_start(out);
      if (!capitalised) return capitalised;
      out = std::move(*capitalised);
    }
    if (request.smart_spacing && text_spacing::needs_leading_space(context, out)) {
      out.insert(out.begin(), ' ');
    }
    return out;
  }
  if (request.last_insertion && request.smart_spacing &&
      text_spacing::needs_leading_space(*request.last_insertion, out)) {
    out.insert(out.begin(), ' ');
  }
  return out;
}

}  // namespace zuvo::core::text_rewrite
