#include "core/take_runtime/account_binding.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::core::take_runtime {
namespace {

const std::string kAccount = "0b7e9c1e-4c55-4d7a-9f1e-2f3a4b5c6d7e";

Binding personal(std::string environment) { return {std::move(environment), kAccount, "personal-v1"}; }

TEST(Binding, ValidityRule) {
  const std::pair<Binding, bool> cases[] = {
      {personal("prod"), true},
      {personal("a-Z.0/9:_"), true},
      {personal(std::string(64, 'e')), true},
      {personal(std::string(65, 'e')), false},
      {personal(""), false},
      {personal("pro d"), false},
      {personal("prod\xc3\xa9"), false},
      {{"prod", "0B7E9C1E-4C55-4D7A-9F1E-2F3A4B5C6D7E", "personal-v1"}, false},  // upper-case digits
      {{"prod", "0b7e9c1e4c554d7a9f1e2f3a4b5c6d7e", "personal-v1"}, false},
      {{"prod", kAccount, "personal-v2"}, false},
      {{"prod", kAccount, "Personal-v1"}, false},
  };
  for (const auto& [binding, valid] : cases) {
    EXPECT_EQ(is_valid_binding(binding), valid) << binding.environment << " " << binding.account << " " << binding.domain;
  }
}

TEST(Binding, WrittenCompactlyInOrder) {
  std::string buffer;
  write_binding_json(Binding{"e\\1", "a", "d"}, buffer);
  EXPECT_EQ(buffer, R"({"environment":"e\\1","account":"a","domain":"d"})");
}

TEST(Binding, KeepValidSignedOutBindingsKeepsOrder) {
  auto kept = keep_valid_signed_out_bindings(
      {personal("b"), personal("bad env"), personal("a"), Binding{"c", kAccount, "work"}, personal("c")});
  EXPECT_EQ(kept, (std::vector<Binding>{personal("b"), personal("a"), personal("c")}));
}

TEST(Binding, PersonalBinding) {
  EXPECT_EQ(personal_binding("prod", kAccount), personal("prod"));
  EXPECT_EQ(personal_binding(std::string(65, 'e'), kAccount), std::nullopt);
  EXPECT_EQ(personal_binding("prod", "not-a-uuid"), std::nullopt);
}

TEST(Binding, SignedOutFileText) {
  const std::string good = R"({"environment":"prod","account":")" + kAccount + R"(","domain":"personal-v1"})";
  const std::string other = R"({"environment":"prod","account":")" + kAccount + R"(","domain":"work"})";
  struct Case {
    std::string text;
    std::optional<std::size_t> kept;  // else the error
    std::string error;
  };
  const Case cases[] = {
      {"[" + good + "," + other + "," + good + "]\n", 2, ""},
      {"[]", 0, ""},
      {R"([{"environment":"prod","account":")" + kAccount + R"(","domain":"personal-v1","note":1}])", 1, ""},
      {R"([{"environment":"prod","domain":"personal-v1"}])", std::nullopt, "missing field `account` at line 1 column 46"},
      {R"([["prod",")" + kAccount + R"(","personal-v1"]])", std::nullopt,
       "invalid type: sequence, expected struct Binding at line 1 column 1"},
      {"[" + good + "] x", std::nullopt, "trailing characters at line 1 column 98"},
      {R"({"environment":"prod"})", std::nullopt, "invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto read = read_signed_out_bindings(c.text);
    if (c.kept) {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
      EXPECT_EQ(read->size(), *c.kept) << c.text;
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().text(), c.error) << c.text;
    }
  }
}

TEST(Binding, EnrollmentFingerprintOfFixedInputs) {
  // SHA-256 of the exact array texts, computed outside the program.
  EXPECT_EQ(enrollment_binding_fingerprint(personal("prod")),
            "41bc0e36403420751f13d36b68627a999421ac7d09e3330acdf732a9acfbf53b");
  // A quotation mark is hashed in its escaped form.
  EXPECT_EQ(enrollment_binding_fingerprint(personal("a\"b")),
            "02b0e49121d908c71efdd75f80b1fdd4e3ff268967ebbdf14b4848fd00d713d7");
  EXPECT_EQ(enrollment_binding_fingerprint(Binding{}),
            "f41c0b86fd7445f0ee8e0b75ff7d13401fb14a4a845f9917a2da32a60e0a7273");
}

TEST(BindingStore, LocatesTheFingerprintFolder) {
  testing::TempDir dir;
  const Binding binding = personal("prod");
  EXPECT_EQ(locate_binding_enrollment_store(dir.path(), binding, "id").error(), BindingStoreOutcome::store_missing);
  EXPECT_EQ(locate_binding_enrollment_store(dir.path(), personal("bad env"), "id").error(),
            BindingStoreOutcome::invalid_binding);
  EXPECT_EQ(locate_binding_enrollment_store(dir.path(), binding, "").error(), BindingStoreOutcome::invalid_binding);

  const auto folder = dir.path() / enrollment_binding_fingerprint(binding);
  std::filesystem::create_directory(folder);
  auto opened = open_binding_enrollment_store(
      dir.path(), binding, "id", [](const BindingStoreFolder& f, const Binding& b, std::string_view identity) {
        return f.path.filename().string() + "|" + b.environment + "|" + std::string(identity) + "|" +
               (std::filesystem::is_directory(f.status) ? "dir" : "other");
      });
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, enrollment_binding_fingerprint(binding) + "|prod|id|dir");

  // A base that is a file: the metadata read fails for another reason than absence.
  const auto file = dir.path() / "plain";
  std::ofstream(file) << "x";
  EXPECT_EQ(locate_binding_enrollment_store(file, binding, "id").error(), BindingStoreOutcome::store_unreadable);
}

}  // namespace
}  // namespace zuvo::core::take_runtime
