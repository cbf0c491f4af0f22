#include "core/records/named_values.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/codec/enum_test_support.h"

namespace zuvo::core::records {
namespace {

namespace codec = base::codec;

TEST(NamedValues, EveryNameReadsAndWritesInOrdinalOrder) {
  codec::expect_enum_family<LibraryScope>({"all", "this_device", "library"},
                                          "one of `all`, `this_device`, `library`");
  codec::expect_enum_family<Toolkit>({"googlecalendar", "outlook"}, "`googlecalendar` or `outlook`");
  codec::expect_enum_family<Status>({"ok", "failed"}, "`ok` or `failed`");
  codec::expect_enum_family<Period>({"week", "month", "all"}, "one of `week`, `month`, `all`");
}

template <class E>
std::string value_error(std::string_view text) {
  auto r = codec::read_json_value<E>(nlohmann::json::parse(text));
  EXPECT_FALSE(r) << text;
  return r ? "<read>" : r.error().text();
}

TEST(NamedValues, ParsedValueRefusals) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case period[] = {
      {R"("Week")", "unknown variant `Week`, expected one of `week`, `month`, `all`"},
      {R"(" week")", "unknown variant ` week`, expected one of `week`, `month`, `all`"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
      {R"(["week"])", "invalid type: sequence, expected string or map"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"week":null,"all":null})", "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : period) EXPECT_EQ(value_error<Period>(c.input), c.expected) << c.input;
  EXPECT_EQ(value_error<Toolkit>(R"({"outlook":true})"), "invalid type: boolean `true`, expected unit");
  EXPECT_EQ(value_error<Toolkit>(R"("google")"), "unknown variant `google`, expected `googlecalendar` or `outlook`");
  EXPECT_EQ(value_error<Status>(R"({"ok":null,"failed":null})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(*codec::read_json_value<Toolkit>(nlohmann::json::parse(R"({"outlook":null})")), Toolkit::outlook);
  EXPECT_EQ(*period_from_json_value(nlohmann::json("all")), Period::all);
}

TEST(NamedValues, BareNameMatchesExactly) {
  EXPECT_EQ(*library_scope_from_name("this_device"), LibraryScope::this_device);
  for (std::string_view bad : {"everything", "All", "all ", ""}) {
    auto r = library_scope_from_name(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text(),
              "unknown variant `" + std::string(bad) + "`, expected one of `all`, `this_device`, `library`");
  }
}

}  // namespace
}  // namespace zuvo::core::records
