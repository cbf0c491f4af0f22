#include "core/text_rewrite/snippets.h"

#include "core/text_rewrite/text_chars.h"

namespace zuvo::core::text_rewrite {
namespace {

bool is_trailing_sentence_mark(char32_t c) {
  return c == '.' || c == '!' || c == '?' || c == 0x2026 || c == 0x3002 || c == 0xFF01 ||
         c == 0xFF1F || c == 0x0964 || c == 0x0965;
}

std::string_view strip_trailing_marks(std::string_view text) {
  while (!text.empty()) {
    const Char c = char_before(text, text.size());
    if (!is_trailing_sentence_mark(c.cp)) break;
    text.remove_suffix(text.size() - c.start);
  }
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> match_snippet(std::string_view text,
                                         const std::vector<Snippet>& snippets,
                                         bool skip_empty_triggers) {
  const std::string prepared =
      lower_each(trim_white_space(strip_trailing_marks(trim_white_space(text))));
  const Snippet* best = nullptr;
  for (const auto& s : snippets) {
    if (skip_empty_triggers && s.trigger.empty()) continue;
    if (lower_each(strip_trailing_marks(s.trigger)) != prepared) continue;
    if (best == nullptr || s.trigger < best->trigger ||
        (s.trigger == best->trigger && s.body < best->body)) {
      best = &s;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->body;
}

base::Result<std::string> replace_placeholder(std::string_view text, std::string_view placeholder,
                                              std::string_view value) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
       at = text.find(placeholder, at + placeholder.size())) {
    if (!append_bounded(out, text.substr(copied, at - copied)) || !append_bounded(out, value)) {
      return base::fail("text_too_long", "expanded snippet is over the limit");
    }
    copied = at + placeholder.size();
  }
  if (!append_bounded(out, text.substr(copied))) {
    return base::fail("text_too_long", "expanded snippet is over the limit");
  }
  return out;
}

base::Result<LocalExpansion> expand_placeholders_local(std::string_view body,
                                                       const PlaceholderValues& values) {
  auto text = replace_placeholder(body, kDatePlaceholder, values.date.value_or(""));
  if (!text) return std::unexpected(text.error());
  text = replace_placeholder(*text, kTimePlaceholder, values.time.value_or(""));
  if (!text) return std::unexpected(text.error());
  if (!values.clipboard) {
    const bool needs = contains(*text, kClipboardPlaceholder);
    return LocalExpansion{std::move(*text), needs};
  }
  text = replace_placeholder(*text, kClipboardPlaceholder, *values.clipboard);
  if (!text) return std::unexpected(text.error());
  return LocalExpansion{std::move(*text), false};
}

base::Result<OnlineExpansion> expand_snippet_online(std::string_view request_text,
                                                    std::string_view body,
                                                    const PlaceholderValues& values) {
  const bool needs_clock = (contains(body, kDatePlaceholder) && !values.date) ||
                           (contains(body, kTimePlaceholder) && !values.time);
  const bool needs_clipboard = contains(body, kClipboardPlaceholder) && !values.clipboard;
  if (needs_clock || needs_clipboard) {
    return OnlineExpansion{std::string(request_text), needs_clipboard, needs_clock};
  }
  auto local = expand_placeholders_local(body, values);
  if (!local) return std::unexpected(local.error());
  return OnlineExpansion{std::move(local->text), false, false};
}

}  // namespace zuvo::core::text_rewrite
