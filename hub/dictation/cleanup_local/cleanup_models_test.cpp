#include "hub/dictation/cleanup_local/cleanup_models.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zuvo::hub::dictation::cleanup_local {
namespace {

namespace fs = std::filesystem;

os::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(CleanupModels, CatalogueHoldsTwoModelsSmallerFirst) {
  const auto catalogue = cleanup_model_catalogue();
  ASSERT_EQ(catalogue.size(), 2u);
  EXPECT_EQ(catalogue[0].id, "Qwen3.5-2B-Instruct-Q4_K_M");
  EXPECT_EQ(catalogue[0].file_name, "Qwen3.5-2B-Q4_K_M.gguf");
  EXPECT_EQ(catalogue[0].memory_mb, 2100u);
  EXPECT_EQ(catalogue[1].display_name, "Qwen 3.5 4B");
  EXPECT_EQ(catalogue[1].size_bytes, 2740937888u);
  EXPECT_EQ(find_cleanup_model("Qwen3.5-4B-Instruct-Q4_K_M"), &catalogue[1]);
  EXPECT_EQ(find_cleanup_model("other"), nullptr);
}

TEST(CleanupModels, ModelsFolderFromTheEnvironment) {
  struct Case { std::map<std::string, std::string> env; fs::path expected; };
  const Case cases[] = {
      {{{"ZUVO_MODELS_DIR", "/m"}, {"APPDATA", "/a"}}, "/m"},
      {{{"APPDATA", "/a"}}, "/a/zuvo-hub/Models"},
      {{{"APPDATA", ""}}, "Models"},
      {{}, "Models"},
  };
  for (const auto& c : cases) EXPECT_EQ(models_dir(env_of(c.env)), c.expected);
  EXPECT_EQ(cleanup_folder_of("/m"), fs::path("/m/cleanup"));
}

TEST(CleanupModels, ServerProgramFromTheVariableElseBesideTheHub) {
  testing::TempDir dir;
  const fs::path own = dir.path() / "hub";
  const fs::path beside = own / "llm" / "llama-server.exe";
  const fs::path named = dir.path() / "named-server";
  touch(named);
  fs::create_directories(dir.path() / "a-folder");
  EXPECT_EQ(find_llama_server(env_of({{"ZUVO_LLAMA_SERVER", named.string()}}), own), named);
  EXPECT_EQ(find_llama_server(env_of({{"ZUVO_LLAMA_SERVER", (dir.path() / "a-folder").string()}}), own), std::nullopt);
  touch(beside);
  EXPECT_EQ(find_llama_server(env_of({{"ZUVO_LLAMA_SERVER", (dir.path() / "a-folder").string()}}), own), beside);
  EXPECT_EQ(find_llama_server(env_of({{"ZUVO_LLAMA_SERVER", (dir.path() / "missing").string()}}), own), beside);
  EXPECT_EQ(find_llama_server(env_of({}), std::nullopt), std::nullopt);
}

TEST(CleanupModels, UsableModelPrefersTheChosenThenTheLargestDownloaded) {
  testing::TempDir dir;
  const auto catalogue = cleanup_model_catalogue();
  const std::vector<const CleanupModel*> both = {&catalogue[0], &catalogue[1]};
  EXPECT_EQ(usable_cleanup_model(dir.path(), both, catalogue[1]), nullptr);
  touch(dir.path() / "Qwen3.5-2B-Q4_K_M.gguf");
  EXPECT_EQ(usable_cleanup_model(dir.path(), both, catalogue[1]), &catalogue[0]);
  fs::create_directories(dir.path() / "Qwen3.5-4B-Q4_K_M.gguf");  // a folder is no model
  EXPECT_EQ(usable_cleanup_model(dir.path(), both, catalogue[1]), &catalogue[0]);
  fs::remove(dir.path() / "Qwen3.5-4B-Q4_K_M.gguf");
  touch(dir.path() / "Qwen3.5-4B-Q4_K_M.gguf");
  EXPECT_EQ(usable_cleanup_model(dir.path(), both, catalogue[1]), &catalogue[1]);
}

TEST(CleanupModels, DictationRunsOnline) {
  struct Case { std::optional<std::string> preference; bool online; };
  const Case cases[] = {{std::nullopt, true},     {"online", true},  {" ONLINE ", true}, {"online_preferred", true},
                        {"Online_Preferred", false}, {"local", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(dictation_runs_online(c.preference), c.online) << c.preference.value_or("<none>");
}

}  // namespace
}  // namespace zuvo::hub::dictation::cleanup_local
