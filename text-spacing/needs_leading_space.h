#pragma once
// Smart spacing: whether a dictated insertion needs one leading space against the text that
// stands before the caret. Pure and reentrant; never fails; neither text is changed.

#include <string_view>

namespace zuvo::text_spacing {

// `preceding` is the whole text before the caret, untrimmed (trailing white space counts);
// `insertion` is the text about to be typed. Either may be empty. True: put one U+0020 in front.
bool needs_leading_space(std::string_view preceding, std::string_view insertion);

}  // namespace zuvo::text_spacing
