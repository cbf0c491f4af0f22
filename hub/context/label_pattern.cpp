#include "hub/context/label_pattern.h"

namespace zuvo::hub::context {

base::Result<LabelPattern> LabelPattern::parse(std::string_view text) {
  if (text.empty()) return base::fail("invalid_pattern", "an empty window-label pattern");
  if (text.find_first_of("[]\\") != std::string_view::npos) {
    return base::fail("invalid_pattern",
                      "unsupported glob form in window-label pattern \"" + std::string(text) + "\"");
  }
  return LabelPattern(std::string(text));
}

bool LabelPattern::matches(std::string_view label) const {
  // Greedy glob with one backtrack point: the last `*` seen.
  std::size_t p = 0, l = 0;
  std::size_t star = std::string::npos, star_label = 0;
  while (l < label.size()) {
    if (p < text_.size() && text_[p] == '*') {
      star = p++;
      star_label = l;
    } else if (p < text_.size() && (text_[p] == '?' || text_[p] == label[l])) {
      ++p;
      ++l;
    } else if (star != std::string::npos) {
      p = star + 1;
      l = ++star_label;
    } else {
      return false;
    }
  }
  while (p < text_.size() && text_[p] == '*') ++p;
  return p == text_.size();
}

}  // namespace zuvo::hub::context
