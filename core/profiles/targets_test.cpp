#include "core/profiles/targets.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::core::profiles {
namespace {

Target platform_app(std::string p, std::string i, std::string s) {
  return Target{TargetPlatformApp{std::move(p), std::move(i), std::move(s)}};
}

struct TargetCase {
  const char* text;
  std::optional<Target> want;
  const char* error;  // the message, without position, when want is none
};

TEST(Target, ReadsFromTextAndValueAlike) {
  const TargetCase cases[] = {
      {R"({"site":"a.com","kind":"website"})", Target{TargetWebsite{"a.com"}}, ""},
      {R"({"site":"a.com","kind":"website","x":1})", std::nullopt,
       "unknown field `x`, expected `site`"},
      {R"({"kind":"unknown","anything":[1,2]})", Target{base::codec::Unit{}}, ""},
      {R"(["unknown"])", Target{base::codec::Unit{}}, ""},
      {R"(["unknown","x"])", std::nullopt, "invalid length 2, expected 1 element in sequence"},
      {R"(["platform_app","windows","notepad.exe","basename"])",
       platform_app("windows", "notepad.exe", "basename"), ""},
      {R"(["platform_app","windows"])", std::nullopt,
       "invalid length 1, expected struct variant Target::PlatformApp with 3 elements"},
      {R"({"kind":"Website","site":"a"})", std::nullopt,
       "unknown variant `Website`, expected one of `unknown`, `platform_app`, `website_rule`, `website`"},
      {R"({"rule_id":"r"})", std::nullopt, "missing field `kind`"},
      {R"({"kind":"website_rule","kind":"website_rule","rule_id":"r"})", std::nullopt, "duplicate field `kind`"},
      {R"([])", std::nullopt, "missing field `kind`"},
      {R"({"kind":"website_rule","rule_id":7})", std::nullopt, "invalid type: integer `7`, expected a string"},
      {R"({"kind":"platform_app","platform":"windows"})", std::nullopt, "missing field `identity`"},
      {R"({"kind":"website_rule","rule_id":"r"})", Target{TargetWebsiteRule{"r"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto from_text = target_from_text(c.text);
    auto from_value = target_from_json(nlohmann::json::parse(c.text, nullptr, true, false));
    if (c.want) {
      ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
      EXPECT_EQ(*from_text, *c.want);
      // A parsed value merges a repeated key, so only the text path can see a duplicate.
      ASSERT_TRUE(from_value.has_value()) << from_value.error().message;
      EXPECT_EQ(*from_value, *c.want);
    } else {
      ASSERT_FALSE(from_text.has_value());
      EXPECT_TRUE(from_text.error().message.starts_with(c.error)) << from_text.error().message;
      EXPECT_TRUE(from_text.error().has_position());
    }
  }
}

TEST(Target, OtherJsonValuesAreTheWrongType) {
  auto r = target_from_text(R"("website")");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid type: string \"website\", expected internally tagged enum Target at line 1 column 9");
  EXPECT_EQ(target_from_json(nlohmann::json(5)).error().message,
            "invalid type: integer `5`, expected internally tagged enum Target");
}

TEST(Target, WritesKindAndMembersInNameOrder) {
  EXPECT_EQ(target_to_json(Target{base::codec::Unit{}}).dump(), R"({"kind":"unknown"})");
  EXPECT_EQ(target_to_json(platform_app("windows", "code.exe", "basename")).dump(),
            R"({"identity":"code.exe","identity_strength":"basename","kind":"platform_app","platform":"windows"})");
  EXPECT_EQ(target_to_json(Target{TargetWebsite{"a.com"}}).dump(), R"({"kind":"website","site":"a.com"})");
  for (const auto& t : {Target{base::codec::Unit{}}, platform_app("a", "b", "c"), Target{TargetWebsiteRule{"r"}}}) {
    EXPECT_EQ(target_from_json(target_to_json(t)).value(), t);
  }
}

struct SelectorCase {
  const char* text;
  const char* error;  // empty: reads
};

TEST(Selector, ReadsShapesAndTypesOnly) {
  const SelectorCase cases[] = {
      {R"({"kind":"website","version":1,"host":"a.com","scope":"host","path_mode":"exact"})", ""},
      {R"({"kind":"website","version":1,"host":"a.com","scope":"host","port":null,"path_mode":"exact"})", ""},
      // Values the selector check refuses still read: this is the shape reader.
      {R"({"kind":"platform_app","version":9,"platform":"beos","identity":"","identity_strength":"x"})", ""},
      {R"({"kind":"website","version":1,"host":"a","scope":"host","port":70000,"path_mode":"exact"})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"kind":"platform_app","version":256,"platform":"w","identity":"i","identity_strength":"s"})",
       "invalid value: integer `256`, expected u8"},
      {R"({"kind":"website","version":1,"host":"a","scope":"host","include_subdomains":1,"path_mode":"e"})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"kind":"platform_app","version":1,"platform":"w","identity":"i"})", "missing field `identity_strength`"},
      {R"({"kind":"platform_app","version":1,"platform":"w","identity":"i","identity_strength":"s","x":0})",
       "unknown field `x`, expected one of `version`, `platform`, `identity`, `identity_strength`"},
      {R"(["website",1,"a","host"])",
       "invalid length 6, expected struct variant Selector::Website with 8 elements"},
      {R"(["website",1,"a","host","https",443,true])",
       "invalid length 6, expected struct variant Selector::Website with 8 elements"},
      {R"(["website",1,"a","host","https",443,true,"prefix"])", ""},
      {R"(["website",1,"a","host","https",443,true,"prefix","/x",0])", "invalid length 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = selector_from_text(c.text);
    if (*c.error == '\0') {
      EXPECT_TRUE(r.has_value()) << r.error().message;
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(r.error().message.starts_with(c.error)) << r.error().message;
    }
  }
}

TEST(Selector, AbsentOptionalsReadAsNoneAndAreLeftOutWhenWritten) {
  auto r = selector_from_text(R"({"kind":"website","version":1,"host":"a.com","scope":"origin","port":null,)"
                              R"("scheme":"https","path_mode":"prefix"})");
  ASSERT_TRUE(r) << r.error().message;
  const auto& w = std::get<SelectorWebsite>(r->content);
  EXPECT_FALSE(w.include_subdomains);
  EXPECT_FALSE(w.port.has_value());
  EXPECT_FALSE(w.path.has_value());
  EXPECT_EQ(selector_to_json(*r).dump(),
            R"({"host":"a.com","include_subdomains":false,"kind":"website","path_mode":"prefix",)"
            R"("scheme":"https","scope":"origin","version":1})");
  // The seven-element array leaves `path` none.
  auto a = selector_from_text(R"(["website",1,"a","host","https",443,true,"prefix"])");
  ASSERT_TRUE(a);
  EXPECT_EQ(std::get<SelectorWebsite>(a->content).port, std::optional<std::uint16_t>(443));
  EXPECT_FALSE(std::get<SelectorWebsite>(a->content).path.has_value());
}

TEST(Selector, WindowsAppSelectorRoundTrips) {
  auto j = selector_to_json(windows_app_selector("winword.exe"));
  EXPECT_EQ(j.dump(), R"({"identity":"winword.exe","identity_strength":"basename","kind":"platform_app",)"
                      R"("platform":"windows","version":1})");
  EXPECT_EQ(selector_from_json(j).value(), windows_app_selector("winword.exe"));
}

TEST(SourceInterval, CountersAreDecimalStrings) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  SourceInterval i{RationalTime{max, 48000}, max, max, 16000};
  EXPECT_EQ(source_interval_to_json(i).dump(),
            R"({"end_frame":"18446744073709551615","sample_rate":16000,"start_frame":"18446744073709551615",)"
            R"("timeline_offset":{"denominator":48000,"numerator":"18446744073709551615"}})");
  EXPECT_EQ(intervals_to_json({}).dump(), "[]");
  EXPECT_EQ(intervals_to_json({i, i}).size(), 2u);
}

}  // namespace
}  // namespace zuvo::core::profiles
