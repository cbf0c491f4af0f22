#include "core/desktop_dictation/correction/text_forms.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

#include "base/utf.h"

namespace zuvo::core::desktop_dictation::correction {
namespace {

icu::UnicodeString to_icu(std::string_view text) {
  // Texts here are short (phrases and fixes of at most a few kilobytes); ICU counts in int32.
  const auto size = static_cast<std::int32_t>(
      std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), size));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString normalized(std::string_view text, bool decompose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* form =
      decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString source = to_icu(text);
  if (U_FAILURE(status)) return source;
  icu::UnicodeString out = form->normalize(source, status);
  return U_FAILURE(status) ? source : out;
}

template <class Keep>
std::string trim_by(std::string_view text, Keep keep) {
  const std::u32string chars = to_chars(text);
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && !keep(chars[begin])) ++begin;
  while (end > begin && !keep(chars[end - 1])) --end;
  return to_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

bool is_ascii_alnum(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_numeric(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }

bool is_alphanumeric(char32_t c) {
  return is_ascii_alnum(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || is_numeric(c);
}

bool is_lower_case(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_upper_case(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

std::u32string to_chars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string to_utf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) base::append_utf8(out, c);
  return out;
}

std::size_t char_count(std::string_view text) { return to_chars(text).size(); }

std::string lower_case(std::string_view text) {
  icu::UnicodeString s = to_icu(text);
  s.toLower(icu::Locale::getRoot());
  return from_icu(s);
}

std::string compose(std::string_view text) { return from_icu(normalized(text, false)); }

std::string strip_accents(std::string_view text) {
  const icu::UnicodeString decomposed = normalized(text, true);
  icu::UnicodeString out;
  for (std::int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    if (c < 0x0300 || c > 0x036F) out.append(c);
  }
  return from_icu(out);
}

std::string fold_for_match(std::string_view text) { return lower_case(strip_accents(text)); }

std::string alnum_only(std::string_view text) {
  std::u32string out;
  for (char32_t c : to_chars(text)) {
    if (is_alphanumeric(c)) out.push_back(c);
  }
  return to_utf8(out);
}

std::string straighten_apostrophes(std::string_view text) {
  std::u32string chars = to_chars(text);
  for (char32_t& c : chars) {
    if (c == U'\u2018' || c == U'\u2019') c = U'\'';
  }
  return to_utf8(chars);
}

std::vector<std::string> collect_words(std::string_view text) {
  std::vector<std::string> words;
  std::u32string word;
  for (char32_t c : to_chars(text)) {
    if (!is_white_space(c)) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(to_utf8(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(to_utf8(word));
  return words;
}

std::string_view trim_white_space(std::string_view text) {
  const std::u32string chars = to_chars(text);
  // Work on byte offsets so the view stays into the caller's text.
  std::size_t begin = 0;
  std::size_t first = 0;
  while (first < chars.size() && is_white_space(chars[first])) {
    std::string utf8;
    base::append_utf8(utf8, chars[first]);
    begin += utf8.size();
    ++first;
  }
  std::size_t end = text.size();
  for (std::size_t last = chars.size(); last > first && is_white_space(chars[last - 1]); --last) {
    std::string utf8;
    base::append_utf8(utf8, chars[last - 1]);
    end -= utf8.size();
  }
  return text.substr(begin, end - begin);
}

std::string trim_to_alphanumeric(std::string_view text) { return trim_by(text, is_alphanumeric); }

std::string trim_edge_punctuation(std::string_view text) {
  static constexpr std::u32string_view kEdge = U"!\"'(),.:;?";
  return trim_by(text, [](char32_t c) { return kEdge.find(c) == std::u32string_view::npos; });
}

std::string trim_token(std::string_view text) {
  static constexpr std::u32string_view kMore = U"#$%&+/@\\_";
  return trim_by(text, [](char32_t c) { return is_alphanumeric(c) || kMore.find(c) != std::u32string_view::npos; });
}

}  // namespace zuvo::core::desktop_dictation::correction
