#include "core/phone/phone_enums.h"

#include <nlohmann/json.hpp>

#include "base/codec/enum_test_support.h"

namespace zuvo::core::phone {
namespace {

namespace codec = base::codec;

TEST(PhoneEnumerations, PlatformSpellings) {
  codec::expect_enum_family<Platform>({"mac", "windows"}, "`mac` or `windows`");
}

TEST(PhoneEnumerations, DevicePlatformCatchAll) {
  struct Case {
    std::string_view input;
    DevicePlatform expected;
  };
  const Case cases[] = {
      {R"("ios")", DevicePlatform::ios},         {R"("android")", DevicePlatform::android},
      {R"("watchos")", DevicePlatform::watchos}, {R"("unknown")", DevicePlatform::unknown},
      {R"("IOS")", DevicePlatform::unknown},     {R"("blackberry")", DevicePlatform::unknown},
      {R"("")", DevicePlatform::unknown},        {R"({"tizen":null})", DevicePlatform::unknown},
  };
  for (const auto& c : cases) {
    auto r = codec::read_json_text<DevicePlatform>(c.input);
    ASSERT_TRUE(r) << c.input;
    EXPECT_EQ(*r, c.expected) << c.input;
    auto v = codec::read_json_value<DevicePlatform>(nlohmann::json::parse(c.input));
    ASSERT_TRUE(v) << c.input;
    EXPECT_EQ(*v, c.expected) << c.input;
  }
  EXPECT_EQ(codec::write_json(*codec::read_json_text<DevicePlatform>(R"("blackberry")")), R"("unknown")");
  // Only strings and one-member objects name a platform.
  EXPECT_EQ(codec::read_json_text<DevicePlatform>("5").error().text(), "expected value at line 1 column 1");
}

}  // namespace
}  // namespace zuvo::core::phone
