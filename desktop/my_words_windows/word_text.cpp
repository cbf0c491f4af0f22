#include "desktop/my_words_windows/word_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/settings/settings_text.h"

namespace zuvo::desktop::my_words_windows {

std::string_view trim_text(std::string_view text) { return core::settings::trim_white_space(text); }

std::size_t utf16_units(std::string_view text) { return core::settings::utf16_length(text); }

std::string lower_text(std::string_view text) { return core::settings::unicode_lower(text); }

std::string nfc_text(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const icu::UnicodeString normal = nfc->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

bool has_control_char(std::string_view text, bool allow_line_breaks) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (allow_line_breaks && (c == '\t' || c == '\n' || c == '\r')) continue;
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace zuvo::desktop::my_words_windows
