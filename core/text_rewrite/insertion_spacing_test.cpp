#include "core/text_rewrite/insertion_spacing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuvo::core::text_rewrite {
namespace {

struct Case {
  std::optional<std::string> context;
  std::optional<std::string> last;
  bool capitalize;
  bool spacing;
  std::string text;
  std::string expected;
};

TEST(FitInsertion, CapitalsAndSpaces) {
  const Case cases[] = {
      // Sentence starts.
      {"Hello.", {}, true, true, "hello there", " Hello there"},
      {"Hello.", {}, true, false, "hello there", "Hello there"},
      {"", {}, true, true, "hello", "Hello"},
      {"   ", {}, true, true, "hello", "Hello"},
      {"line\n", {}, true, true, "next", "Next"},
      {"line\n  ", {}, true, true, "next", "next"},
      {"line\n\u200B", {}, true, true, "next", "Next"},
      {"Wait\u2026", {}, true, true, "what", " what"},
      {"Why? \u200B", {}, true, true, "because", "Because"},
      {"\u4F60\u597D\u3002", {}, true, true, "ok", " Ok"},
      {"Hi\uFF01", {}, true, false, "ok", "Ok"},
      {"said", {}, true, true, "more", " more"},
      // What is skipped before the letter, and what stops it.
      {"", {}, true, false, "\u201Cquote\u201D", "\u201CQuote\u201D"},
      {"", {}, true, false, "  (\u00BFqu\u00E9?", "  (\u00BFQu\u00E9?"},
      {"", {}, true, false, "3 apples", "3 apples"},
      {"", {}, true, false, "- item", "- item"},
      {"", {}, true, false, "\u00DFig", "SSig"},
      {"", {}, true, false, "iPhone", "IPhone"},
      {"", {}, false, false, "hello", "hello"},
      // Spacing alone.
      {"Hello", {}, false, true, "world", " world"},
      {"Hello ", {}, false, true, "world", "world"},
      {"Hello", {}, false, true, ", world", ", world"},
      // Without a context: the last insertion spaces, nothing capitalises.
      {{}, "Hello.", true, true, "there", " there"},
      {{}, "Hello ", true, true, "there", "there"},
      {{}, "Hello", true, false, "there", "there"},
      {{}, {}, true, true, "there", "there"},
  };
  for (const auto& c : cases) {
    const InsertionSpacingRequest request{c.context, c.last, c.capitalize, c.spacing};
    const auto out = fit_insertion(c.text, request);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << "context '" << c.context.value_or("<none>") << "' text '"
                                << c.text << "'";
  }
}

TEST(FitInsertion, FailsWhenCapitalisingPassesTheLimit) {
  const std::string text = "\u0390" + std::string(262'142, 'a');
  const auto out = fit_insertion(text, {std::string(), {}, true, false});
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().code, "text_too_long");
}

}  // namespace
}  // namespace zuvo::core::text_rewrite
