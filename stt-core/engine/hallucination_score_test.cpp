#include "stt-core/engine/hallucination_score.h"

#include <gtest/gtest.h>

namespace zuvo::stt_core::engine {
namespace {

TEST(HallucinationScore, Table) {
  const struct {
    const char* text;
    int score;
  } cases[] = {
      {"", 0},
      {" \t\n ", 0},
      {"... !!", 90},
      {"hello world", 0},
      {"thank you thank you", 0},
      {"the The the, the", 75},
      {"go go", 50},
      {"caf\xc3\xa9 caf\xc3\xa9", 50},
  };
  for (const auto& c : cases) EXPECT_EQ(hallucination_score(c.text), c.score) << c.text;
}

}  // namespace
}  // namespace zuvo::stt_core::engine
