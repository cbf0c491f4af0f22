#include "core/desktop_dictation/correction/word_distance.h"

#include <gtest/gtest.h>

namespace zuvo::core::desktop_dictation::correction {
namespace {

struct DistanceCase {
  const char* a;
  const char* b;
  std::size_t distance;
};

TEST(WordDistanceTest, OptimalStringAlignment) {
  const DistanceCase cases[] = {
      {"form", "from", 1},  // one swap
      {"ab", "ba", 1},
      {"", "", 0},
      {"", "abc", 3},
      {"kitten", "sitting", 3},
      {"ca", "abc", 3},      // restricted: no edit inside a swapped pair (full Damerau gives 2)
      {"café", "cafe", 1},   // characters, not bytes; no folding
      {"Anya", "anya", 1},   // case counts
      {"cristen", "cristina", 2},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(osa_distance(c.a, c.b), c.distance);
    EXPECT_EQ(osa_distance(c.b, c.a), c.distance);
  }
}

struct KeyCase {
  const char* text;
  const char* key;
};

TEST(WordDistanceTest, PhoneticKeys) {
  const KeyCase cases[] = {
      {"Philip", "flp"},
      {"Ethan", "atn"},
      {"church", "srs"},
      {"", ""},
      {"123 !!", ""},
      {"Kristen", "krstn"},
      {"Christian", "srstn"},
      {"cooper netties", "kprnts"},
      {"Kubernetes", "kprnts"},
      {"Yvonne", "avn"},     // a vowel or y only counts at the start
      {"Björn", "pjrn"},     // folded first
      {"cycle", "skl"},      // c before y is s, before l is k
      {"Czech", "s"},        // cz and ch both give s, and runs collapse
      {"cab", "kp"},         // c before a is k
      {"Mhairi", "vr"},
      {"Abby", "ap"},        // runs collapse
      {"washington", "vsngtn"},
      {"sz", "s"},
      {"zhang", "sng"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(phonetic_key(c.text), c.key);
  }
}

struct AlikeCase {
  const char* a;
  const char* b;
  bool alike;
};

TEST(WordDistanceTest, SoundsAlike) {
  const AlikeCase cases[] = {
      {"Jon", "John", true},             // compact distance 1
      {"Kristen", "Christian", false},   // keys one apart but starting differently
      {"...", "x", false},               // empty compact form
      {"x", "...", false},
      {"cooper netties", "Kubernetes", true},  // same phonetic key
      {"Anya", "Anja", true},
      {"their", "there", true},
      {"Jones", "Johns", true},
      {"cat", "dog", false},
      {"Café", "cafe", true},
      {"Phillip", "Filip", true},
  };
  for (const AlikeCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(sounds_alike(c.a, c.b), c.alike);
  }
}

}  // namespace
}  // namespace zuvo::core::desktop_dictation::correction
