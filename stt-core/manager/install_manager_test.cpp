#include "stt-core/manager/install_manager.h"

#include <gtest/gtest.h>

namespace zuvo::stt_core::manager {
namespace {

TEST(CheckModelAllowed, RegistryAndLicenceDecide) {
  const std::vector<registry::ModelRecord> models = {
      {"open", {"MIT", false}, {}},
      {"gated", {"LicenseRef-Gated", true}, {}},
  };
  struct Case {
    const char* id;
    std::vector<std::string> accepted;
    const char* error;  // empty: allowed
  };
  const Case cases[] = {
      {"open", {}, ""},
      {"gated", {"gated"}, ""},
      {"gated", {"LicenseRef-Gated", "other"}, ""},
      {"gated", {}, "license not accepted for gated (LicenseRef-Gated) \u2014 pass acceptedLicenses"},
      {"gated", {"Gated", "licenseref-gated"}, "license not accepted for gated (LicenseRef-Gated) \u2014 pass acceptedLicenses"},
      {"Open", {}, "unknown model: Open"},
      {"", {}, "unknown model: "},
  };
  for (const auto& c : cases) {
    const auto manager = InstallManager{"/models", {"gated"}}.with_accepted_licenses(c.accepted);
    const auto allowed = check_model_allowed(manager, c.id, models);
    if (*c.error == '\0') {
      EXPECT_TRUE(allowed.has_value()) << c.id;
    } else {
      ASSERT_FALSE(allowed.has_value()) << c.id;
      EXPECT_EQ(allowed.error().message, c.error);
    }
  }
}

TEST(CheckModelAllowed, BuiltInRegistryGatesThreeModels) {
  const InstallManager none{"/models"};
  for (const char* id : {"sensevoice-small", "fun-asr-nano-2512", "nemotron-3.5-asr-streaming-0.6b"}) {
    const auto refused = check_model_allowed(none, id);
    ASSERT_FALSE(refused.has_value()) << id;
    EXPECT_EQ(refused.error().kind(), "LicenseNotAccepted");
  }
  EXPECT_TRUE(check_model_allowed(none.with_accepted_licenses({"LicenseRef-FunASR-Model"}), "fun-asr-nano-2512"));
  EXPECT_TRUE(check_model_allowed(none, "whisper-base").has_value());
  EXPECT_TRUE(check_model_allowed(none, "parakeet-unified-en-0.6b").has_value());
  EXPECT_EQ(check_model_allowed(none, "tiny-en").error().kind(), "ModelMissing");
}

}  // namespace
}  // namespace zuvo::stt_core::manager
