#include "hub/dictation/insertion/caret.h"

#include <algorithm>

#include "base/utf.h"
#include "hub/dictation/insertion/context.h"
#include "hub/dictation/insertion/insertion_services.h"

namespace zuvo::hub::dictation::insertion {
namespace {

bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Moves back over `count` characters without splitting a surrogate pair.
std::size_t back_characters(const std::u16string& text, std::size_t from, std::size_t count) {
  std::size_t at = from;
  while (count > 0 && at > 0) {
    --at;
    if (is_low_surrogate(text[at]) && at > 0 && is_high_surrogate(text[at - 1])) --at;
    --count;
  }
  return at;
}

}  // namespace

CaretRead preceding_text_tail(std::string_view text, bool caret_at_field_start) {
  if (text.empty() && !caret_at_field_start) {
    return std::unexpected(std::string("nothing before the caret, yet not at the start of the field"));
  }
  return tail_characters(text, kBeforeCaretCharacters);
}

CaretRead read_text_before_caret(InsertionServices& services, os::WindowId window) {
  auto& uia = services.desktop.ui_automation;
  const auto window_info = services.desktop.windows.window_info(window);
  const os::ProcessId window_process = window_info ? window_info->process_id : 0;
  const auto focused = uia.focused_element();
  if (!focused) return std::unexpected(std::string("no focused element"));
  const auto info = uia.element(*focused);
  if (!info) return std::unexpected(std::string("no process"));
  if (info->process_id != window_process) return std::unexpected(std::string("the focus is in another app"));
  if (info->is_password) return std::unexpected(std::string("a password field"));
  if (!info->has_text_pattern) {
    // A classic edit control answers window messages on Windows; the desktop
    // here has none to send, so such a field counts as having no text pattern.
    return std::unexpected(std::string("no text pattern"));
  }
  const auto content = uia.text_content(*focused);
  if (!content) {
    if (content.error().code == "password_field") return std::unexpected(std::string("a password field"));
    return std::unexpected(std::string("no selection"));
  }
  if (content->selections.empty()) return std::unexpected(std::string("an empty selection"));
  const std::size_t caret = std::min(content->selections.front().start, content->text.size());
  const std::size_t start = back_characters(content->text, caret, kBeforeCaretCharacters);
  const std::u16string before = content->text.substr(start, std::min<std::size_t>(caret - start, 136));
  if (services.desktop.foreground.foreground_window() != window) {
    return std::unexpected(std::string("the app in front changed"));
  }
  return preceding_text_tail(base::utf16_to_utf8_lossy(before), start == 0);
}

}  // namespace zuvo::hub::dictation::insertion
