#include "stt-core/manager/file_names.h"

#include <gtest/gtest.h>

#include "stt-core/manager/install_error.h"

namespace zuvo::stt_core::manager {
namespace {

TEST(FileNames, Sanitize) {
  EXPECT_EQ(sanitize_file_name("whisper-base.en"), "whisper-base.en");
  EXPECT_EQ(sanitize_file_name("qwen asr/small"), "qwen_asr_small");
  EXPECT_EQ(sanitize_file_name("\xc3\xa9"), "_");
  EXPECT_EQ(sanitize_file_name("a\xf0\x9f\x98\x80z"), "a_z");
}

TEST(FileNames, UrlLastSegment) {
  EXPECT_EQ(url_last_segment("https://h/a/b.bin?x=1"), "b.bin?x=1");
  EXPECT_EQ(url_last_segment("plain"), "plain");
  EXPECT_EQ(url_last_segment("https://h/a/"), "");
}

TEST(FileNames, JoinInside) {
  const std::filesystem::path root = "/models/x";
  EXPECT_EQ(join_inside(root, "./a/b"), root / "a" / "b");
  EXPECT_EQ(join_inside(root, ""), root);
  EXPECT_EQ(join_inside(root, "a\\b"), root / "a" / "b");
  for (const char* bad : {"a/../b", "..\\x", "\\x", "/x", "C:x", "\\\\server\\share\\x", ".."}) {
    EXPECT_FALSE(join_inside(root, bad).has_value()) << bad;
  }
}

TEST(InstallErrors, MessagesAndKinds) {
  struct Case {
    InstallError error;
    const char* message;
    const char* kind;
  } cases[] = {
      {InstallError::unknown_model("m"), "unknown model: m", "ModelMissing"},
      {InstallError::no_manifest_entry("m", "aux"), "no mirror manifest entry for m on aux", "ModelMissing"},
      {InstallError::license_not_accepted("m", "cc-by-nc"),
       "license not accepted for m (cc-by-nc) \u2014 pass acceptedLicenses", "LicenseNotAccepted"},
      {InstallError::hash_mismatch("u", "AB", "ab"), "sha256 mismatch for u: expected AB, got ab", "HashMismatch"},
      {InstallError::http("u", "boom"), "http error fetching u: boom", "Io"},
      {InstallError::archive("n", "dest escapes the install dir"),
       "archive error for n: dest escapes the install dir", "Io"},
      {InstallError::io("No such file"), "No such file", "Io"},
      {InstallError::manifest_parse("x"), "manifest parse error: x", "InvalidArgument"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message, c.message);
    EXPECT_EQ(c.error.kind(), c.kind);
  }
}

}  // namespace
}  // namespace zuvo::stt_core::manager
