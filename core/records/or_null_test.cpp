#include "core/records/or_null.h"

#include <gtest/gtest.h>

namespace zuvo::core::records {
namespace {

namespace codec = base::codec;

struct Held {
  std::string id;
  OrNull<double> at;           // required, null allowed
  OrNull<std::string> note;    // may be absent or left off
  static constexpr std::string_view record_name = "Held";
  static constexpr auto unknown_keys = codec::UnknownKeys::ignored;
  static constexpr auto fields = std::tuple{codec::field<&Held::id>("id"), codec::field<&Held::at>("at"),
                                            codec::field<&Held::note>("note", codec::defaulted)};
  friend bool operator==(const Held&, const Held&) = default;
};

TEST(OrNull, ReadsAbsentNullOrLeftOffAsNothingAndWritesNull) {
  for (std::string_view text : {R"({"id":"a","at":null})", R"({"id":"a","at":null,"note":null})", R"(["a",null])",
                                R"(["a",null,null])"}) {
    auto r = codec::read_json_text<Held>(text);
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(*r, (Held{"a", std::nullopt, std::nullopt})) << text;
    EXPECT_EQ(codec::write_json(*r), R"({"id":"a","at":null,"note":null})");
  }
  auto full = codec::read_json_text<Held>(R"({"note":"n","at":2,"id":"a"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->at.value(), 2.0);
  EXPECT_EQ(codec::write_json(*full), R"({"id":"a","at":2.0,"note":"n"})");
}

TEST(OrNull, RequiredStillMustBePresent) {
  EXPECT_EQ(codec::read_json_text<Held>(R"({"id":"a"})").error().text(), "missing field `at` at line 1 column 10");
  EXPECT_EQ(codec::read_json_text<Held>(R"(["a"])").error().text(),
            "invalid length 1, expected struct Held with 3 elements at line 1 column 5");
}

}  // namespace
}  // namespace zuvo::core::records
