#include "hub/platform/sign_in/callback_scheme.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_home.h"

namespace zuvo::hub::platform {
namespace {

TEST(CallbackScheme, RegistersTheSchemeForThisProgramOverAnOlderOne) {
  testing::TempDir dir;
  auto hive = os::make_file_registry(dir.path() / "registry.json");
  ASSERT_TRUE(register_callback_scheme(*hive, "/opt/old/hub"));
  ASSERT_TRUE(register_callback_scheme(*hive, "/opt/zuvo hub/hub"));

  // A second hive over the same file reads what the first wrote.
  auto reread = os::make_file_registry(dir.path() / "registry.json");
  EXPECT_EQ(os::registry_read_text(*reread, "Software\\Classes\\zuvo-dev", "").value(), "URL:Zuvo sign-in");
  EXPECT_EQ(os::registry_read_text(*reread, "software\\classes\\ZUVO-DEV", "url protocol").value(), "");
  EXPECT_EQ(os::registry_read_text(*reread, "Software\\Classes\\zuvo-dev\\shell\\open\\command", "").value(),
            "\"/opt/zuvo hub/hub\" \"%1\"");
  for (const auto& [key, name] : {std::pair{kCallbackSchemeKey, ""}, std::pair{kCallbackSchemeKey, "URL Protocol"},
                                  std::pair{kCallbackCommandKey, ""}}) {
    const auto value = reread->read(key, name);
    ASSERT_TRUE(value && *value);
    EXPECT_EQ((*value)->type, os::RegType::sz) << key << " " << name;
  }
}

TEST(CallbackScheme, AFailedWriteIsAnswered) {
  testing::TempDir dir;
  // The hive's file cannot be created inside a regular file.
  auto hive = os::make_file_registry(dir.path() / "not-a-folder" / "registry.json");
  {
    std::ofstream(dir.path() / "not-a-folder") << "x";
  }
  EXPECT_FALSE(register_callback_scheme(*hive, "/opt/zuvo/hub"));
}

TEST(ProgramArguments, TheFirstSetStays) {
  set_program_arguments({"hub", "zuvo-dev://auth-callback?state=s"});
  set_program_arguments({"hub"});
  EXPECT_EQ(program_arguments(), (std::vector<std::string>{"hub", "zuvo-dev://auth-callback?state=s"}));
}

}  // namespace
}  // namespace zuvo::hub::platform
