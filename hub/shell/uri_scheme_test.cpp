#include "hub/shell/uri_scheme.h"

#include <gtest/gtest.h>

namespace zuvo::hub::shell {
namespace {

TEST(UriSchemeTest, SchemeOfBothAddressForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"zuvo-media://localhost/meetings/a.wav", "zuvo-media"},
      {"http://zuvo-media.localhost/meetings/a.wav", "zuvo-media"},
      {"https://zuvo-media.localhost:8080/x", "zuvo-media"},
      {"http://localhost/x", "http"},
      {"https://example.com/x", "https"},
      {"no-scheme", ""},
      {"://x", ""},
  };
  for (const auto& [url, scheme] : cases) EXPECT_EQ(uri_scheme_of(url), scheme) << url;
}

}  // namespace
}  // namespace zuvo::hub::shell
