#include "os/registry/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "x" + std::string at -O3.
std::string value_name(char who, int n, int i) {
  std::string name(1, who);
  name += std::to_string(n);
  name += 'v';
  name += std::to_string(i);
  return name;
}

constexpr std::string_view kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistryTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_.path() / "app" / "registry.json"; }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(file().parent_path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  testing::TempDir dir_;
  std::unique_ptr<Registry> hive_ = make_file_registry(file());
};

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
  const std::vector<std::pair<RegType, std::string>> cases = {
      {RegType::sz, registry_text_data("\"C:\\hub.exe\" --minimized").value()},
      {RegType::expand_sz, registry_text_data("%USERPROFILE%\\x").value()},
      {RegType::binary, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0", 12)},
      {RegType::binary, std::string()},
      {RegType::dword, registry_dword_data(0x01020304)},
      {RegType::qword, registry_qword_data(0x0102030405060708ull)},
      {RegType::multi_sz, registry_multi_text_data({"a", "bé"}).value()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "value" + std::to_string(i);
    ASSERT_TRUE(registry_write_value(*hive_, "Software\\Zuvo", name, cases[i].first, cases[i].second));
  }
  auto reopened = make_file_registry(file());  // what another process sees
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto value = reopened->read("Software\\Zuvo", "value" + std::to_string(i));
    ASSERT_TRUE(value && *value);
    EXPECT_EQ(**value, (RegistryValue{cases[i].first, cases[i].second})) << i;
  }
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryData, WindowsLayouts) {
  EXPECT_EQ(registry_text_data("").value(), std::string(2, '\0'));
  EXPECT_EQ(registry_text_data("A\xc3\xa9").value(), std::string("A\0\xe9\0\0\0", 6));
  EXPECT_EQ(registry_text_data("\xf0\x9f\x98\x80").value(), std::string("\x3d\xd8\x00\xde\0\0", 6));
  EXPECT_EQ(registry_text_data("\xff").error().code, "invalid_data");
  EXPECT_EQ(registry_multi_text_data({"a", "b"}).value(), std::string("a\0\0\0b\0\0\0\0\0", 10));
  EXPECT_EQ(registry_dword_data(1), std::string("\1\0\0\0", 4));
  EXPECT_EQ(registry_qword_data(0x0100000000000002ull), std::string("\2\0\0\0\0\0\0\1", 8));
}

TEST_F(RegistryTest, NamesAreComparedWithoutLetterCase) {
  ASSERT_TRUE(registry_write_value(*hive_, kRun, "Zuvo", RegType::sz, registry_text_data("one").value()));
  EXPECT_EQ(registry_read_text(*hive_, "SOFTWARE\\microsoft\\windows\\currentversion\\run", "ZUVO").value(), "one");
  ASSERT_TRUE(registry_write_value(*hive_, "software\\MICROSOFT\\Windows\\CurrentVersion\\Run", "zuvo", RegType::sz,
                                   registry_text_data("two").value()));
  EXPECT_EQ(registry_read_text(*hive_, kRun, "Zuvo").value(), "two");
  // One value, not two, and it keeps the name it was first written with.
  const std::string text = read_file(file());
  EXPECT_NE(text.find("\"Zuvo\""), std::string::npos);
  EXPECT_EQ(text.find("\"name\": \"zuvo\""), std::string::npos);
}

TEST_F(RegistryTest, MissingFileKeyOrValueIsAbsent) {
  EXPECT_EQ(registry_read_bytes(*hive_, kRun, "Zuvo", TypeRestriction::any()).value(), std::nullopt);
  EXPECT_FALSE(fs::exists(file().parent_path()));  // reading creates nothing
  ASSERT_TRUE(registry_write_value(*hive_, kRun, "Other", RegType::sz, registry_text_data("x").value()));
  EXPECT_EQ(registry_read_bytes(*hive_, kRun, "Zuvo", TypeRestriction::any()).value(), std::nullopt);
  EXPECT_EQ(registry_read_text(*hive_, "Software\\None", "Other").value(), std::nullopt);
  // The default value (empty name) is a value of its own.
  EXPECT_EQ(registry_read_text(*hive_, kRun, "").value(), std::nullopt);
}

TEST_F(RegistryTest, TypeRestrictionRefusesOtherTypes) {
  ASSERT_TRUE(registry_write_value(*hive_, "K", "n", RegType::dword, registry_dword_data(7)));
  EXPECT_EQ(registry_read_bytes(*hive_, "K", "n", TypeRestriction::only(RegType::sz)).error().code, "unsupported_type");
  EXPECT_EQ(registry_read_text(*hive_, "K", "n").error().code, "unsupported_type");
  EXPECT_EQ(registry_read_bytes(*hive_, "K", "n", TypeRestriction::only(RegType::dword)).value(), registry_dword_data(7));
  EXPECT_EQ(registry_read_bytes(*hive_, "K", "n", TypeRestriction::only(RegType::sz) | TypeRestriction::only(RegType::dword))
                .value(),
            registry_dword_data(7));
}

TEST_F(RegistryTest, TextIsDecodedLeniently) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {registry_text_data("Deny").value(), "Deny"},
      {std::string("D\0e\0n\0y\0", 8), "Deny"},                  // no terminating NUL
      {std::string("D\0e\0n\0y\0\0\0\0\0", 12), "Deny"},         // several
      {std::string("D\0e\0n\0y\0\0", 9), "Deny"},                // a trailing odd byte
      {std::string("a\0\x00\xd8" "b\0", 6), "a\xef\xbf\xbd" "b"},  // an unpaired surrogate
      {std::string(), ""},
  };
  for (const auto& [bytes, text] : cases) {
    ASSERT_TRUE(registry_write_value(*hive_, "K", "v", RegType::sz, bytes));
    EXPECT_EQ(registry_read_text(*hive_, "K", "v").value(), text);
  }
  ASSERT_TRUE(registry_write_value(*hive_, "K", "e", RegType::expand_sz, registry_text_data("%TEMP%").value()));
  EXPECT_EQ(registry_read_text(*hive_, "K", "e").value(), "%TEMP%");
}

TEST_F(RegistryTest, DeleteSucceedsWhenAbsentAndKeepsOtherValues) {
  EXPECT_TRUE(registry_delete_value(*hive_, kRun, "Zuvo"));
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_TRUE(registry_write_value(*hive_, kRun, "Zuvo", RegType::sz, registry_text_data("a").value()));
  ASSERT_TRUE(registry_write_value(*hive_, kRun, "Other", RegType::sz, registry_text_data("b").value()));
  EXPECT_TRUE(registry_delete_value(*hive_, kRun, "ZUVO"));
  EXPECT_EQ(registry_read_text(*hive_, kRun, "Zuvo").value(), std::nullopt);
  EXPECT_EQ(registry_read_text(*hive_, kRun, "Other").value(), "b");
  EXPECT_TRUE(registry_delete_value(*hive_, kRun, "Zuvo"));
  EXPECT_TRUE(registry_delete_value(*hive_, "Software\\None", "Zuvo"));
}

TEST_F(RegistryTest, MalformedRequestsAreRefused) {
  const std::string data = registry_text_data("x").value();
  for (std::string path : {std::string("\\Software"), std::string("Software\\\\Zuvo"), std::string("Software\\"),
                           std::string(256, 'k'), std::string("Soft\xffware")}) {
    EXPECT_EQ(registry_write_value(*hive_, path, "v", RegType::sz, data).error().code, "invalid_key_path") << path;
    EXPECT_EQ(registry_read_text(*hive_, path, "v").error().code, "invalid_key_path") << path;
  }
  EXPECT_TRUE(registry_write_value(*hive_, std::string(255, 'k'), "v", RegType::sz, data));
  EXPECT_EQ(registry_write_value(*hive_, "K", "\xff", RegType::sz, data).error().code, "invalid_name");
  EXPECT_EQ(registry_write_value(*hive_, "K", "v", RegType::dword, "123").error().code, "invalid_data");
  EXPECT_EQ(registry_write_value(*hive_, "K", "v", RegType::qword, registry_dword_data(1)).error().code, "invalid_data");
}

TEST_F(RegistryTest, DamagedFileIsSetAsideNotOverwritten) {
  const std::vector<std::string> damaged = {
      "{not json",
      "[]",
      R"({"format":2,"keys":{}})",
      R"({"format":1,"keys":{"k":{"path":"K","values":{"v":{"name":"v","type":"REG_NONE","data":""}}}}})",
      R"({"format":1,"keys":{"k":{"path":"K","values":{"v":{"name":"v","type":"REG_SZ","data":"!!"}}}}})",
  };
  for (const auto& text : damaged) {
    fs::remove_all(file().parent_path());
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << text;
    EXPECT_EQ(registry_read_bytes(*hive_, "K", "v", TypeRestriction::any()).value(), std::nullopt) << text;
    ASSERT_TRUE(registry_write_value(*hive_, "K", "v", RegType::binary, "new")) << text;
    EXPECT_EQ(registry_read_bytes(*hive_, "K", "v", TypeRestriction::any()).value(), "new");
    // The damaged bytes are kept under a name of their own.
    int kept = 0;
    for (const auto& name : entries()) {
      if (name.string().starts_with("registry.json.damaged-")) {
        EXPECT_EQ(read_file(file().parent_path() / name), text);
        ++kept;
      }
    }
    EXPECT_EQ(kept, 1) << text;
  }
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kValues = 5;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Half share this object (its mutex), half have their own (the lock file).
      auto own = make_file_registry(file());
      Registry& hive = t % 2 == 0 ? *hive_ : *own;
      start.arrive_and_wait();
      for (int i = 0; i < kValues; ++i) {
        EXPECT_TRUE(registry_write_value(hive, "K", value_name('t', t, i), RegType::dword,
                                         registry_dword_data(i)));
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(registry_read_bytes(*hive_, "K", value_name('t', t, i),
                                    TypeRestriction::only(RegType::dword))
                    .value(),
                registry_dword_data(i));
    }
  }
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kChildren = 4;
  constexpr int kValues = 10;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(3);
      auto hive = make_file_registry(file());
      for (int i = 0; i < kValues; ++i) {
        if (!registry_write_value(*hive, "K", value_name('c', c, i), RegType::binary,
                                  std::to_string(i))) {
          ::_exit(2);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  const std::string release(kChildren, 'g');
  ASSERT_EQ(::write(go[1], release.data(), release.size()), kChildren);
  ::close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < kChildren; ++c) {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(registry_read_bytes(*hive_, "K", value_name('c', c, i),
                                    TypeRestriction::any())
                    .value(),
                std::to_string(i));
    }
  }
}

TEST(UserRegistryFile, LivesUnderTheRoamingDataFolder) {
  testing::TempHome home;
  auto folders = known_folders_from_environment().value();
  EXPECT_EQ(user_registry_file(folders, "zuvo").value(), home.config() / "zuvo" / "registry.json");
}

}  // namespace
}  // namespace zuvo::os
