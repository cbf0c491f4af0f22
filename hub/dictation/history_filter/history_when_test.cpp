#include "hub/dictation/history_filter/history_when.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {
namespace {

When range(std::string from, std::string to) {
  return make_tagged<When, WhenKind::range>(WhenRange{std::move(from), std::move(to)});
}

TEST(When, ReadsEveryPeriodInBothForms) {
  const std::pair<const char*, When> cases[] = {
      {R"({"kind":"any"})", make_tagged<When, WhenKind::any>()},
      {R"({"kind":"today","from":"2024-01-02"})", make_tagged<When, WhenKind::today>()},
      {R"({"extra":[1,{"x":null}],"kind":"last7"})", make_tagged<When, WhenKind::last7>()},
      {R"({"kind":"last30"})", make_tagged<When, WhenKind::last30>()},
      {R"({"to":"2024-03-01","kind":"range","from":"2024-02-01"})", range("2024-02-01", "2024-03-01")},
      {R"({"kind":"range","from":"2024-05-09","to":"2024-05-01","note":5})", range("2024-05-09", "2024-05-01")},
      {R"({"kind":"range","from":"yesterday","to":""})", range("yesterday", "")},
      {R"(["today"])", make_tagged<When, WhenKind::today>()},
      {R"(["range","2024-02-01","2024-02-01"])", range("2024-02-01", "2024-02-01")},
  };
  for (const auto& [text, want] : cases) {
    auto by_value = read_when(nlohmann::json::parse(text));
    ASSERT_TRUE(by_value.has_value()) << text << ": " << by_value.error().text();
    EXPECT_EQ(*by_value, want) << text;
    auto by_text = base::codec::read_json_text<When>(text);
    ASSERT_TRUE(by_text.has_value()) << text << ": " << by_text.error().text();
    EXPECT_EQ(*by_text, want) << text;
  }
  EXPECT_EQ(tag_of(When{}), WhenKind::any);
}

TEST(When, RefusalsCarryTheReadersMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("today")", "invalid type: string \"today\", expected internally tagged enum When"},
      {"null", "invalid type: unit value, expected internally tagged enum When"},
      {"7", "invalid type: integer `7`, expected internally tagged enum When"},
      {R"({"kind":"Last7"})",
       "unknown variant `Last7`, expected one of `any`, `today`, `last7`, `last30`, `range`"},
      {R"({"kind":"week"})", "unknown variant `week`, expected one of `any`, `today`, `last7`, `last30`, `range`"},
      {R"({"kind":7})", "invalid type: integer `7`, expected variant identifier"},
      {R"({"from":"2024-01-01"})", "missing field `kind`"},
      {R"({"kind":"range","from":"2024-01-01"})", "missing field `to`"},
      {R"({"kind":"range","from":"2024-01-01","to":20240101})",
       "invalid type: integer `20240101`, expected a string"},
      {"[]", "invalid length 0, expected internally tagged enum When"},
      {R"(["range","2024-01-01"])", "invalid length 1, expected struct variant When::Range with 2 elements"},
      {R"(["today","2024-01-01"])", "invalid length 1, expected fewer elements in array"},
      {R"(["range","a","b","c"])", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& [text, message] : cases) {
    auto got = read_when(nlohmann::json::parse(text));
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
}

TEST(When, TextReaderRefusesRepeatsThatAParsedValueMerges) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind":"today","kind":"any"})", "duplicate field `kind` at line 1 column 29"},
      {R"({"kind":"range","from":"a","from":"b","to":"c"})", "duplicate field `from` at line 1 column 47"},
      {R"(["today",1])", "invalid length 1, expected 0 elements in sequence at line 1 column 11"},
  };
  for (const auto& [text, message] : cases) {
    auto got = base::codec::read_json_text<When>(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().text(), message) << text;
  }
}

struct FilterField {
  HistoryFilter filter = HistoryFilter::all;
  static constexpr std::string_view record_name = "FilterField";
  static constexpr auto fields = std::tuple{base::codec::field<&FilterField::filter>("filter")};
};

TEST(HistoryFilter, WrittenAndReadByName) {
  EXPECT_EQ(base::codec::write_json(FilterField{HistoryFilter::all}), R"({"filter":"all"})");
  EXPECT_EQ(base::codec::write_json(FilterField{HistoryFilter::favorites}), R"({"filter":"favorites"})");
  EXPECT_EQ(base::codec::write_json(FilterField{HistoryFilter::attention}), R"({"filter":"attention"})");
  EXPECT_EQ(base::codec::read_json_text<FilterField>(R"({"filter":{"attention":null}})")->filter,
            HistoryFilter::attention);
}

}  // namespace
}  // namespace zuvo::hub::dictation
