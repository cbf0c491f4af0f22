#include "desktop/identity/picture/account_picture.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace zuvo::desktop::identity {
namespace {

using namespace std::string_literals;

const std::string kPng = "\x89PNG\r\n\x1A\n"s;

TEST(AccountPicture, FileNames) {
  const std::string name = picture_file_name("https://img.example/u1.png");
  EXPECT_EQ(name.size(), 36u);
  EXPECT_EQ(name, picture_file_name("https://img.example/u1.png"));
  EXPECT_NE(name, picture_file_name("https://img.example/U1.png"));
  EXPECT_TRUE(is_picture_file_name(name));
  // SHA-256 of "abc" begins ba7816bf8f01cfea.
  EXPECT_EQ(picture_file_name("abc"), "account-picture-ba7816bf8f01cfea.img");

  for (const char* bad : {"account-picture-BA7816BF8F01CFEA.img", "account-picture-ba7816bf8f01cfe.img",
                          "account-picture-ba7816bf8f01cfea.png", "account-picture-ba7816bf8f01cfeg.img",
                          "xaccount-picture-ba7816bf8f01cfea.img", ""}) {
    EXPECT_FALSE(is_picture_file_name(bad)) << bad;
  }
}

TEST(AccountPicture, DataUrlByType) {
  struct Case {
    std::string bytes;
    std::optional<std::string> type;
  };
  const Case cases[] = {
      {kPng + "rest", "image/png"},
      {"\xFF\xD8\xFF"s, "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a...", "image/gif"},
      {"RIFF\x01\x02\x03\x04WEBPVP8 "s, "image/webp"},
      {"GIF88a", std::nullopt},
      {"RIFF\x01\x02\x03\x04WAVE"s, std::nullopt},
      {kPng.substr(0, 7), std::nullopt},
      {"\xFF\xD8"s, std::nullopt},
      {"", std::nullopt},
      {"plain text", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto url = picture_data_url(c.bytes);
    if (!c.type) {
      EXPECT_FALSE(url.has_value()) << c.bytes;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.bytes;
    EXPECT_EQ(*url, "data:" + *c.type + ";base64," + base::base64_encode(c.bytes));
  }
  EXPECT_EQ(picture_data_url("GIF89a!"), "data:image/gif;base64,R0lGODlhIQ==");
}

TEST(AccountPicture, SizeLimitIsExact) {
  std::string full = kPng + std::string(524'288 - kPng.size(), '\0');
  EXPECT_TRUE(picture_data_url(full).has_value());
  full.push_back('\0');
  EXPECT_FALSE(picture_data_url(full).has_value());
}

}  // namespace
}  // namespace zuvo::desktop::identity
