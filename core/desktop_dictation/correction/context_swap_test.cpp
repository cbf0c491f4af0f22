#include "core/desktop_dictation/correction/context_swap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvo::core::desktop_dictation::correction {
namespace {

struct SwapCase {
  const char* text;
  std::vector<std::string> terms;
  const char* expected;
};

TEST(ContextSwapTest, ReplacesNearMissesOfTerms) {
  const SwapCase cases[] = {
      {"send it to cristen", {"Kristen"}, "send it to cristen"},  // different first letter
      {"send it to cristen", {"Cristina"}, "send it to Cristina"},
      {"send it to cristen.", {"(Cristina),"}, "send it to Cristina."},  // terms trimmed to letters
      {"ping Cristina now", {"cristina"}, "ping Cristina now"},  // already the term, in any case
      {"cristen's notes", {"Cristina"}, "cristen's notes"},  // the token is "cristen's": too far
      {"ask Anya and anya", {"Anja"}, "ask Anja and Anja"},
      {"ask Anya", {"Anja", "Anyb"}, "ask Anja"},                // equal distance: the earlier term
      {"ask Anya", {"Anyb", "Anja"}, "ask Anyb"},
      {"ask Anyaa", {"Anja", "Anyaz"}, "ask Anyaz"},             // the closer term
      {"call Bob about it", {"Bobb"}, "call Bob about it"},      // short words stay
      {"there is Kubernetes", {"Kubernets", "their"}, "there is Kubernets"},
      {"their plan", {"thier"}, "their plan"},                   // everyday words stay
      {"deploy kub3rnetes", {"Kubernetes"}, "deploy kub3rnetes"},  // digits stay
      {"use fooBar", {"fooBaz", "foo.bar"}, "use fooBar"},        // technical terms are no candidates
      {"call Anya", {"Anja2", "abc", "read"}, "call Anya"},       // no candidates at all
      {"Über Anya!\t—\u00A0ok", {"Anja"}, "Über Anja!\t—\u00A0ok"},
      {"", {"Anja"}, ""},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(context_swap(c.text, c.terms), c.expected);
  }
}

TEST(ContextSwapTest, UnchangedTextComesBackByteForByte) {
  const std::string broken = "caf\xC3 \xFF Anyx\xE2\x80";
  EXPECT_EQ(context_swap(broken, std::vector<std::string>{}), broken);
  EXPECT_EQ(context_swap(broken, std::vector<std::string>{"Kubernetes"}), broken);
  EXPECT_EQ(context_swap("x \xFF Anya \xFF", std::vector<std::string>{"Anja"}), "x \xFF Anja \xFF");
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
