#pragma once
// Window-label patterns: a glob over the whole label, `*` for any run of
// characters (the empty run too), `?` for one; everything else stands for
// itself, case-sensitively.

#include <string>
#include <string_view>

#include "base/error.h"

namespace zuvo::hub::context {

class LabelPattern {
 public:
  // Fails "invalid_pattern" for an empty text or the glob forms not supported
  // here (bracket sets, escapes), so that no pattern silently means something else.
  static base::Result<LabelPattern> parse(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  explicit LabelPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace zuvo::hub::context
