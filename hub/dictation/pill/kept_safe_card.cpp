#include "hub/dictation/pill/kept_safe_card.h"

namespace zuvo::hub::dictation {
namespace {

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one line break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = out.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

PillState kept_safe_card(std::string_view text, std::optional<std::string> sentence, bool copied) {
  Card card;
  card.eyebrow = "Dictation \u00b7 not typed";
  card.title = "Couldn\u2019t type it here";
  card.sentence = std::move(sentence);
  card.quote = one_line(text);
  card.open_history = "Open History";
  card.dismiss = "Dismiss";
  card.dismiss_help = "Close. The text stays in History";
  card.copy = copied ? "Copy again" : "Copy";
  card.copy_help = "Copy and paste where you want it";
  return PillState{std::move(card)};
}

}  // namespace zuvo::hub::dictation
