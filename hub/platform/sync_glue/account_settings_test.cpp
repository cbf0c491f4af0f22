#include "hub/platform/sync_glue/account_settings.h"

#include <gtest/gtest.h>

#include "core/settings/codec/json_writer.h"
#include "core/settings/settings_document.h"

namespace zuvo::hub::platform {
namespace {

using core::settings::codec::SettingsValue;
namespace codec = core::settings::codec;

std::string text_of(const AccountSettingChanges& changes) {
  std::string out;
  for (const auto& [key, value] : changes) {
    out += key + "=" + codec::write_settings_json_compact(SettingsValue::object({{"v", value}})) + ";";
  }
  return out;
}

TEST(AccountSettings, NineteenKeysInTheirFixedOrder) {
  const auto keys = account_bound_settings_keys();
  ASSERT_EQ(keys.size(), 19u);
  EXPECT_EQ(keys.front(), "dictationLanguages");
  EXPECT_EQ(keys[14], "markerStyle");
  EXPECT_EQ(keys[15], "cloudCleanupModel");
  EXPECT_EQ(keys.back(), "readAloudSpeed");
}

TEST(AccountSettings, SignOutResetsOnlyWhatDiffersFromItsDefault) {
  SettingsValue current = core::settings::fresh_settings_document();
  EXPECT_TRUE(settings_sign_out_resets(current).empty());

  // Numbers that read as the same double are not changes.
  codec::json_object_set(current, "readAloudSpeed", SettingsValue::number("1.00"));
  codec::json_object_set(current, "overlayStyle", SettingsValue::number("0.0"));
  EXPECT_TRUE(settings_sign_out_resets(current).empty());

  codec::json_object_set(current, "styleInstructions", SettingsValue::string("short"));
  codec::json_object_set(current, "appearance", SettingsValue::string("dark"));
  codec::json_object_set(current, "soundsEnabled", SettingsValue::boolean(false));
  codec::json_object_set(current, "readAloudSpeed", SettingsValue::number("1.5"));
  // Not account-bound: stays as it is.
  codec::json_object_set(current, "petSize", SettingsValue::number("200"));
  EXPECT_EQ(text_of(settings_sign_out_resets(current)),
            "soundsEnabled={\"v\":true};appearance={\"v\":\"system\"};styleInstructions={\"v\":\"\"};"
            "readAloudSpeed={\"v\":1};");
}

TEST(AccountSettings, KeysWithoutACurrentValueAreSkipped) {
  const SettingsValue current = SettingsValue::object({{"appearance", SettingsValue::string("light")},
                                                       {"writingTone", SettingsValue::number("3")}});
  EXPECT_EQ(text_of(settings_sign_out_resets(current)),
            "appearance={\"v\":\"system\"};writingTone={\"v\":\"neutral\"};");
  EXPECT_TRUE(settings_sign_out_resets(SettingsValue::array()).empty());
}

}  // namespace
}  // namespace zuvo::hub::platform
