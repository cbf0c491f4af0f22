// Binds the library's exports by name through dlopen, as an outside caller does.
#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace {

using TextFree = void (*)(char*);
using Version = const char* (*)();
using TextExport = char* (*)(const char*);

class SttLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(ZUVO_STT_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    free_ = bind<TextFree>("zuvo_stt_string_free");
    ASSERT_NE(free_, nullptr);
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  template <class F>
  F bind(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

  // Copies an answer text and hands it back to the library.
  std::string take(char* answer) {
    EXPECT_NE(answer, nullptr);
    if (answer == nullptr) return {};
    std::string text = answer;
    free_(answer);
    return text;
  }

  void* handle_ = nullptr;
  TextFree free_ = nullptr;
};

// The names the library defines in its dynamic symbol table, read from the file itself.
std::vector<std::string> defined_dynamic_symbols(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const auto read_at = [&](std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
  };
  Elf64_Ehdr header;
  std::memcpy(&header, read_at(0, sizeof header).data(), sizeof header);
  const auto sections = read_at(header.e_shoff, std::size_t{header.e_shnum} * header.e_shentsize);
  const auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, sections.data() + i * header.e_shentsize, sizeof s);
    return s;
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const auto dynsym = section(i);
    if (dynsym.sh_type != SHT_DYNSYM) continue;
    const auto symbols = read_at(dynsym.sh_offset, dynsym.sh_size);
    const auto strings_section = section(dynsym.sh_link);
    const auto strings = read_at(strings_section.sh_offset, strings_section.sh_size);
    for (std::size_t k = 0; k < symbols.size() / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, symbols.data() + k * sizeof sym, sizeof sym);
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      names.emplace_back(strings.c_str() + sym.st_name);
    }
  }
  return names;
}

TEST_F(SttLibrary, ExportsOnlyItsInterface) {
  EXPECT_NE(bind<void*>("zuvo_stt_version"), nullptr);
  EXPECT_NE(bind<void*>("bz_internal_error"), nullptr);
  const auto names = defined_dynamic_symbols(ZUVO_STT_FFI_PATH);
  ASSERT_GT(names.size(), 10u);
  for (const auto& name : names) {
    if (name.empty()) continue;
    EXPECT_TRUE(name.starts_with("zuvo_stt_") || name == "bz_internal_error") << name;
  }
  // Inline code of the C++ library stays inside.
  EXPECT_EQ(bind<void*>("_ZNSt6vectorIcSaIcEED2Ev"), nullptr);
}

TEST_F(SttLibrary, VersionIsLibraryOwnedAndFreeAcceptsNull) {
  auto version = bind<Version>("zuvo_stt_version");
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "0.1.0+spec2");
  EXPECT_EQ(version(), version());
  free_(nullptr);
}

TEST_F(SttLibrary, SpeakerExportsAnswerFeatureDisabled) {
  const char* names[] = {"zuvo_stt_diarize",        "zuvo_stt_embed",
                         "zuvo_stt_enroll",         "zuvo_stt_identify",
                         "zuvo_stt_remove_speaker", "zuvo_stt_speakers_forget_all",
                         "zuvo_stt_speakers_unload"};
  std::string first;
  for (const char* name : names) {
    auto speaker = bind<TextExport>(name);
    ASSERT_NE(speaker, nullptr) << name;
    for (const char* argument : {static_cast<const char*>(nullptr), "{", "\xff"}) {
      const auto answer = take(speaker(argument));
      EXPECT_TRUE(answer.starts_with(R"({"error":{"kind":"FeatureDisabled","message":")"));
      EXPECT_TRUE(answer.ends_with(R"("},"ok":false})"));
      EXPECT_NE(answer.find("`speakers`"), std::string::npos);
      if (first.empty()) first = answer;
      EXPECT_EQ(answer, first) << name;
    }
  }
}

TEST_F(SttLibrary, ModelDirCreatesTheDefaultFolder) {
  zuvo::testing::TempHome home;
  const auto appdata = home.root() / "Roaming";
  setenv("APPDATA", appdata.c_str(), 1);
  auto model_dir = bind<TextExport>("zuvo_stt_model_dir");
  ASSERT_NE(model_dir, nullptr);
  const auto expected = (appdata / "zuvo" / "Models").string();
  const auto answer = take(model_dir("zuvo"));
  EXPECT_EQ(answer, R"({"ok":true,"result":{"dir":")" + expected + R"("}})");
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(take(model_dir("zuvo")), answer);
  EXPECT_EQ(take(model_dir("")),
            R"({"ok":true,"result":{"dir":")" + (appdata / "Models").string() + R"("}})");

  EXPECT_EQ(take(model_dir(nullptr)),
            R"({"error":{"kind":"InvalidArgument","message":"null string argument"},"ok":false})");
  // A file in the way of the folder.
  std::filesystem::create_directories(appdata / "blocked");
  { std::FILE* f = std::fopen((appdata / "blocked" / "Models").c_str(), "w"); std::fclose(f); }
  EXPECT_TRUE(take(model_dir("blocked")).starts_with(R"({"error":{"kind":"Io","message":")"));
  unsetenv("APPDATA");
}

TEST_F(SttLibrary, AnswerFreedOnAnotherThread) {
  auto model_dir = bind<TextExport>("zuvo_stt_model_dir");
  ASSERT_NE(model_dir, nullptr);
  char* answer = model_dir(nullptr);
  std::thread([&] { free_(answer); }).join();
}

}  // namespace
