#include "hub/dictation/insertion/screen_context.h"

#include <algorithm>
#include <vector>

#include "base/utf.h"
#include "hub/dictation/insertion/insertion_services.h"

namespace zuvo::hub::dictation::insertion {
namespace {

constexpr std::size_t kTitleUnits = 512;
constexpr std::size_t kAroundCaretCharacters = 250;
constexpr std::size_t kCaretTextUnits = 564;
constexpr std::size_t kDocumentUnits = 16385;

bool spent(os::Clock& clock, os::SteadyTime start) { return clock.monotonic_now() - start >= kScreenContextBudget; }

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::size_t back_characters(const std::u16string& text, std::size_t from, std::size_t count) {
  std::size_t at = std::min(from, text.size());
  for (; count > 0 && at > 0; --count) {
    --at;
    if (is_low(text[at]) && at > 0 && is_high(text[at - 1])) --at;
  }
  return at;
}

std::size_t forward_characters(const std::u16string& text, std::size_t from, std::size_t count) {
  std::size_t at = std::min(from, text.size());
  for (; count > 0 && at < text.size(); --count) {
    ++at;
    if (is_high(text[at - 1]) && at < text.size() && is_low(text[at])) ++at;
  }
  return at;
}

std::string units_to_utf8(std::u16string_view units, std::size_t limit) {
  return base::utf16_to_utf8_lossy(units.substr(0, std::min(units.size(), limit)));
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `characters` characters of a UTF-8 text.
std::size_t prefix_bytes(std::string_view utf8, std::size_t characters) {
  std::size_t at = 0;
  for (; characters > 0 && at < utf8.size(); --characters) {
    ++at;
    while (at < utf8.size() && is_continuation(utf8[at])) ++at;
  }
  return at;
}

std::size_t count_characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return !is_continuation(c); }));
}

// Appends within the character limit; false once a text did not fit.
class BoundedText {
 public:
  bool append(std::string_view text) {
    if (text.empty()) return true;
    if (!out_.empty() && !put("\n")) return false;
    return put(text);
  }
  std::string take() { return std::move(out_); }

 private:
  bool put(std::string_view text) {
    const std::size_t room = kWindowTextCharacters - characters_;
    const std::size_t n = count_characters(text);
    if (n <= room) {
      out_ += text;
      characters_ += n;
      return true;
    }
    out_ += text.substr(0, prefix_bytes(text, room));
    characters_ = kWindowTextCharacters;
    return false;
  }

  std::string out_;
  std::size_t characters_ = 0;
};

// The text around the caret of the focused element: none when it cannot be
// read or is a password field; empty when the focus is in another process
// or nothing is selected.
std::optional<std::string> caret_text(os::UiAutomation& uia, os::ProcessId window_process) {
  const auto focused = uia.focused_element();
  if (!focused) return std::nullopt;
  const auto info = uia.element(*focused);
  if (!info || info->is_password) return std::nullopt;
  if (info->process_id != window_process) return std::string();
  const auto content = uia.text_content(*focused);
  if (!content) return std::nullopt;
  if (content->selections.empty()) return std::string();
  const os::TextRange range = content->selections.front();
  const std::size_t from = back_characters(content->text, range.start, kAroundCaretCharacters);
  const std::size_t to = forward_characters(content->text, std::max(range.start, range.end), kAroundCaretCharacters);
  return units_to_utf8(std::u16string_view(content->text).substr(from, to - from), kCaretTextUnits);
}

// A leaf's value: the document text when the Value pattern would have cut it,
// else the Value pattern's value.
std::string value_text(os::UiAutomation& uia, const os::ElementInfo& info) {
  if (!info.has_value_pattern) return {};
  if (info.has_text_pattern) {
    if (auto content = uia.text_content(info.id); content && content->text.size() > kDocumentUnits - 1) {
      return units_to_utf8(content->text, kDocumentUnits);
    }
  }
  return info.value.value_or(std::string());
}

}  // namespace

std::string collect_window_texts(InsertionServices& services, os::Clock& clock, os::WindowId window,
                                 os::SteadyTime start) {
  auto& uia = services.desktop.ui_automation;
  const auto root = uia.element_from_window(window);
  if (!root) return {};
  const std::optional<os::ElementId> focused = uia.focused_element();
  BoundedText out;
  std::vector<os::ElementId> stack{*root};
  while (!stack.empty()) {
    const os::ElementId element = stack.back();
    stack.pop_back();
    if (spent(clock, start)) break;
    if (focused && element == *focused) continue;  // its text is the caret text
    if (spent(clock, start)) break;
    const auto info = uia.element(element);
    if (!info || info->is_password) continue;
    const std::vector<os::ElementId> children = uia.children(element);
    if (spent(clock, start)) break;
    const std::string value = children.empty() ? value_text(uia, *info) : std::string();
    if (!out.append(info->name) || !out.append(value) || !out.append(info->help_text)) break;
    // Pushed in the walker's order, so the last child comes next.
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return out.take();
}

std::optional<ScreenContext> capture_screen_context(InsertionServices& services, os::Clock& clock) {
  const os::SteadyTime start = clock.monotonic_now();
  const os::WindowId window = services.desktop.foreground.foreground_window();
  if (window == os::kNoWindow) return std::nullopt;
  const auto window_info = services.desktop.windows.window_info(window);
  ScreenContext result;
  if (window_info) result.title = units_to_utf8(base::utf8_to_utf16_lossy(window_info->title), kTitleUnits);
  auto& uia = services.desktop.ui_automation;
  const os::ProcessId window_process = window_info ? window_info->process_id : 0;
  const std::optional<std::string> caret = caret_text(uia, window_process);

  if (spent(clock, start)) {
    if (!caret) return std::nullopt;
    return result;
  }
  if (!caret) {
    if (const auto focused = uia.focused_element()) {
      const auto info = uia.element(*focused);
      if (info && info->is_password) return std::nullopt;
      if (!info && info.error().code == "timeout") return std::nullopt;
    }
    result.text = collect_window_texts(services, clock, window, start);
    return result;
  }
  std::string window_texts = collect_window_texts(services, clock, window, start);
  if (window_texts.empty()) {
    result.text = *caret;
  } else if (caret->empty()) {
    result.text = std::move(window_texts);
  } else {
    result.text = *caret + "\n" + window_texts;
  }
  return result;
}

}  // namespace zuvo::hub::dictation::insertion
