#include "core/take_runtime/small_values.h"

#include <vector>

#include <gtest/gtest.h>

namespace zuvo::core::take_runtime {
namespace {

using nlohmann::json;

TEST(AppMetadata, HasNameAndIcon) {
  EXPECT_EQ(write_app_metadata("Notes", "aWNvbg==").dump(), R"({"icon":"aWNvbg==","name":"Notes"})");
}

TEST(PlaceKind, ReadsTheFourNamesExactly) {
  EXPECT_EQ(read_place_kind("call"), PlaceKind::call);
  EXPECT_EQ(read_place_kind("own"), PlaceKind::own);
  const auto wrong = read_place_kind("Call");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "unknown variant `Call`, expected one of `call`, `calendar`, `google`, `own`");
}

TEST(FixedErrors, CarryTheirCodes) {
  EXPECT_EQ(sync::sync_error_code(history_app_icon_error()), "invalid_history_app_icon");
  EXPECT_EQ(history_app_icon_error_from_io(std::make_error_code(std::errc::io_error)), history_app_icon_error());
  EXPECT_EQ(sync::sync_error_code(meeting_list_cursor_error()), "invalid_meeting_list_cursor");
  EXPECT_EQ(live_tokens_error(base::codec::JsonError{"EOF while parsing", 1, 2}).code, "live_tokens");
}

TEST(ReadU32Le, LittleEndianAtOffset) {
  const std::vector<std::uint8_t> bytes{0xff, 0x44, 0xac, 0x00, 0x80};
  EXPECT_EQ(read_u32_le(bytes, 1), 0x8000ac44u);
  EXPECT_EQ(read_u32_le(bytes, 0), 0x00ac44ffu);
}

TEST(IsMissingRoute, OnlyTheServicesOwnAnswer) {
  const std::string expected = "no route for GET /v1/notes/capability";
  const std::string body = R"({"type":"not_found","message":"no route for GET /v1/notes/capability"})";
  struct Case {
    const char* name;
    std::string method;
    int status;
    std::string body;
    std::string code;
    bool missing;
  };
  const Case cases[] = {
      {"the route is missing", "GET", 404, body, "not_found", true},
      {"a POST", "POST", 404, body, "not_found", false},
      {"another status", "GET", 410, body, "not_found", false},
      {"another code", "GET", 404, body, "gone", false},
      {"another message", "GET", 404, R"({"type":"not_found","message":"no such note"})", "not_found", false},
      {"another type", "GET", 404, R"({"type":"missing","message":"no route for GET /v1/notes/capability"})", "not_found",
       false},
      {"not JSON", "GET", 404, "no route", "not_found", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_missing_route(c.method, c.status, c.body, c.code, expected), c.missing) << c.name;
}

}  // namespace
}  // namespace zuvo::core::take_runtime
