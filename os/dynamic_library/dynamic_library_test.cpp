#include "os/dynamic_library/dynamic_library.h"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

TEST(DynamicLibrary, FindsExportsByNameAndKeepsStateWhileLoaded) {
  auto library = DynamicLibrary::open(ZUVO_TEST_PLUGIN_PATH);
  ASSERT_TRUE(library) << library.error().message;
  EXPECT_EQ((*library)->path(), std::filesystem::path(ZUVO_TEST_PLUGIN_PATH));
  auto* answer = reinterpret_cast<int (*)()>((*library)->symbol("zuvo_test_plugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ((*library)->symbol("zuvo_test_plugin_absent"), nullptr);
  EXPECT_EQ((*library)->symbol(""), nullptr);

  // A second load of the same file is the same loaded image.
  auto again = DynamicLibrary::open(ZUVO_TEST_PLUGIN_PATH);
  ASSERT_TRUE(again);
  auto* counter = static_cast<int*>((*library)->symbol("zuvo_test_plugin_counter"));
  ASSERT_NE(counter, nullptr);
  *counter = 5;
  EXPECT_EQ(*static_cast<int*>((*again)->symbol("zuvo_test_plugin_counter")), 5);
}

TEST(DynamicLibrary, RefusesWhatIsNoLoadableLibrary) {
  testing::TempDir dir;
  const auto missing = DynamicLibrary::open(dir.path() / "libabsent.so");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "not_found");

  EXPECT_EQ(DynamicLibrary::open(dir.path()).error().code, "not_found");  // a folder

  const auto text = dir.path() / "libtext.so";
  std::ofstream(text) << "not a library";
  const auto bad = DynamicLibrary::open(text);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "load_failed");
  EXPECT_NE(bad.error().message.find("libtext.so"), std::string::npos) << bad.error().message;
}

}  // namespace
}  // namespace zuvo::os
