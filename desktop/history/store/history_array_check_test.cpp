#include "desktop/history/store/history_array_check.h"

#include <string>

#include <gtest/gtest.h>

namespace zuvo::desktop::history::store {
namespace {

constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kAUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* kB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string with_id(const std::string& member, const std::string& id) {
  return "{\"" + member + "\":\"" + id + "\"}";
}

std::string nested(int depth) {  // an element `depth` levels deep holding an id
  std::string inner = "1";
  for (int i = 1; i < depth; ++i) inner = "[" + inner + "]";
  return "[{\"id\":\"" + std::string(kA) + "\",\"x\":" + inner + "}]";
}

struct Case {
  std::string name;
  std::string text;
  bool windows;
  std::string code;  // empty: passes
};

TEST(HistoryArrayCheck, Table) {
  const std::string a = with_id("id", kA);
  const Case cases[] = {
      {"empty array", "[]", true, ""},
      {"whitespace around and inside", " \t\n[ \r\n ] \n", false, ""},
      {"two distinct", "[" + a + "," + with_id("id", kB) + "]", false, ""},
      {"empty text", "", true, "unknown_custody"},
      {"whitespace only", "  \n", true, "unknown_custody"},
      {"object", "{}", true, "unknown_custody"},
      {"same uuid other case", "[" + a + "," + with_id("id", kAUpper) + "]", false, "duplicate_history_identity"},
      {"windows id and Id equal", "[{\"id\":\"" + std::string(kA) + "\",\"Id\":\"" + kA + "\"}]", true, ""},
      {"windows id and Id differ in case", "[{\"id\":\"" + std::string(kA) + "\",\"Id\":\"" + kAUpper + "\"}]", true,
       "ambiguous_history_identity"},
      {"windows Id alone", "[" + with_id("Id", kA) + "]", true, ""},
      {"mac Id alone", "[" + with_id("Id", kA) + "]", false, "unknown_custody"},
      {"number id", "[{\"id\":5}]", true, "unknown_custody"},
      {"short id", "[{\"id\":\"0f8fad5b\"}]", true, "unknown_custody"},
      {"id only nested", "[{\"x\":" + a + "}]", true, "unknown_custody"},
      {"array element", "[[" + a + "]]", true, "unknown_custody"},
      {"string element", "[\"x\"]", true, "unknown_custody"},
      {"last id counts", "[{\"id\":5,\"id\":\"" + std::string(kA) + "\"}]", false, ""},
      {"nested 126 deep", nested(126), true, ""},
      {"nested 127 deep", nested(127), true, "unknown_custody"},
      {"trailing comma", "[" + a + ",]", true, "unknown_custody"},
      {"text after array", "[" + a + "]x", true, "unknown_custody"},
      {"unterminated", "[" + a, true, "unknown_custody"},
      {"syntax error", "[{\"id\":}]", true, "unknown_custody"},
  };
  for (const auto& c : cases) {
    auto result = check_history_array(c.text, c.windows);
    if (c.code.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error().code;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().code, c.code) << c.name;
    }
  }
}

}  // namespace
}  // namespace zuvo::desktop::history::store
