#include "hub/lib/localization_check.h"

#include <map>

#include <gtest/gtest.h>

namespace zuvo::hub {
namespace {

class MapAssets final : public context::AssetStore {
 public:
  explicit MapAssets(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::string> read(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> files_;
};

TEST(VerifyLocalization, ComparesTheSentinelWithTheNativeText) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    bool passes;
  };
  const Case cases[] = {
      {"same text", {{"/l10n/en.json", R"({"tray.open":"Open Zuvo"})"}}, true},
      {"different text", {{"/l10n/en.json", R"({"tray.open":"Open zuvo"})"}}, false},
      {"trailing blank differs", {{"/l10n/en.json", R"({"tray.open":"Open Zuvo "})"}}, false},
      {"sentinel missing falls back to native", {{"/l10n/en.json", R"({"other":"x"})"}}, true},
      {"sentinel not a string falls back to native", {{"/l10n/en.json", R"({"tray.open":3})"}}, true},
      {"not JSON", {{"/l10n/en.json", R"({"tray.open":)"}}, false},
      {"file missing", {{"/l10n/de.json", R"({"tray.open":"Open Zuvo"})"}}, false},
      {"path without leading slash is not the asset", {{"l10n/en.json", R"({"tray.open":"Open Zuvo"})"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verify_localization(MapAssets(c.files)), c.passes) << c.name;
  }
}

TEST(VerifyLocalization, ShippedFrontEndPasses) { EXPECT_TRUE(verify_localization_and_exit()); }

}  // namespace
}  // namespace zuvo::hub
