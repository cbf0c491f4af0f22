// The worker loop, in this process, over the built speech library and models installed into a
// temporary models folder.
#include "hub/dictation/local_speech/stt_worker_loop.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "hub/dictation/local_speech/stt_worker.h"
#include "stt-core/engine/test_models.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;
namespace models = stt_core::engine::testing;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class WorkerLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("APPDATA");
    saved_appdata_ = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("APPDATA", dir_.path().c_str(), 1);
    auto table = load_stt_function_table(ZUVO_STT_FFI_PATH);
    ASSERT_TRUE(table) << table.error().message;
    functions_ = std::move(*table);
    ASSERT_TRUE(models::install_scripted_model(
        models_folder(), "scripted-en",
        R"({"text":"turn on the lights","language":"en","segments":[{"text":"turn on the lights","startSec":0,"endSec":1}]})"));
  }
  void TearDown() override {
    if (saved_appdata_) ::setenv("APPDATA", saved_appdata_->c_str(), 1);
    else ::unsetenv("APPDATA");
  }
  std::filesystem::path models_folder() const { return dir_.path() / "zuvo" / "Models"; }

  // Runs the loop over `input`; answers its status and the reply texts it wrote.
  std::pair<base::Status, std::vector<std::string>> run(const std::string& input, SttWorkerConfig config = {}) {
    File in(std::tmpfile());
    File out(std::tmpfile());
    std::fwrite(input.data(), 1, input.size(), in.get());
    std::rewind(in.get());
    auto status = stt_worker_loop(functions_, config, in.get(), out.get());
    std::rewind(out.get());
    std::vector<std::string> replies;
    char line[65536];
    while (std::fgets(line, sizeof line, out.get()) != nullptr) {
      std::string text(line);
      EXPECT_TRUE(text.starts_with(kSttReplyMarker) && text.ends_with("\n")) << text;
      replies.push_back(text.substr(kSttReplyMarker.size(), text.size() - kSttReplyMarker.size() - 1));
    }
    return {std::move(status), std::move(replies)};
  }

  testing::TempDir dir_;
  std::optional<std::string> saved_appdata_;
  SttFunctionTable functions_;
};

std::string request(Json value, std::span<const std::int16_t> samples = {}) {
  return stt_worker_request_bytes(std::move(value), samples);
}

TEST_F(WorkerLoop, AnswersEachOperationInOrderUntilTheInputEnds) {
  const auto tone = zuvo::testing::sine_samples(300, 500, 16000, 0.3);
  const std::string model_with_nul("scripted-en\0x", 13);
  const auto [status, replies] =
      run(request({{"op", "hello"}}) + request({{"op", "transcribe"}}, tone) +
          request({{"op", "load"}, {"model", "scripted-en"}}) +
          request({{"op", "transcribe"}, {"request", {{"language", "en"}}}}, tone) +
          request({{"op", "transcribe"}, {"request", "["}}, tone) + request({{"op", "reload"}}, tone) +
          request({{"op", "load"}, {"model", model_with_nul}}) + request({{"op", "load"}, {"model", ""}}) +
          request({{"op", "load"}, {"model", 5}}) + request({{"op", "unload"}}));
  ASSERT_TRUE(status) << status.error().message;
  ASSERT_EQ(replies.size(), 10u);
  EXPECT_EQ(replies[0], R"({"ok":true,"result":true})");
  EXPECT_EQ(replies[1], R"({"error":{"kind":"EngineFailure","message":"engine failure: no model loaded"},"ok":false})");
  EXPECT_EQ(Json::parse(replies[2])["result"]["backend"], "scripted");
  const auto heard = Json::parse(replies[3]);
  EXPECT_EQ(heard["result"]["text"], "turn on the lights") << heard;
  // The request member is passed on as JSON text: the string "[" arrives quoted, never as the
  // broken text [ that the library would refuse.
  EXPECT_EQ(Json::parse(replies[4])["ok"], true) << replies[4];
  // The samples of an unknown op are still taken off the stream: the next line is read right.
  EXPECT_EQ(replies[5], R"({"error":{"kind":"InvalidArgument","message":"unknown op: reload"},"ok":false})");
  // A model text holding a NUL reaches the library as an empty text; so does one that is no text.
  EXPECT_EQ(replies[6], replies[7]);
  EXPECT_EQ(replies[8], replies[7]);
  EXPECT_EQ(Json::parse(replies[7])["ok"], false);
  EXPECT_EQ(replies[9], R"({"ok":true,"result":true})");
}

TEST_F(WorkerLoop, AStreamItCannotFollowIsGivenUp) {
  {
    const auto [status, replies] = run(request({{"op", "hello"}}) + "not json\n" + request({{"op", "hello"}}));
    EXPECT_FALSE(status);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], R"({"error":{"kind":"InvalidArgument","message":"unreadable request"},"ok":false})");
  }
  {
    const auto [status, replies] = run(R"({"op":"hello","samples":-1})" "\n");
    EXPECT_FALSE(status);
    EXPECT_EQ(replies.size(), 1u);
  }
  {
    // The input ends inside the samples: no reply, the loop ends.
    const std::string cut = request({{"op", "transcribe"}}, zuvo::testing::silence_samples(100, 16000));
    const auto [status, replies] = run(cut.substr(0, cut.size() - 3));
    EXPECT_FALSE(status);
    EXPECT_TRUE(replies.empty());
  }
}

TEST_F(WorkerLoop, EngineThatCannotBeMadeEndsBeforeAnyReply) {
  SttWorkerConfig config;
  config.engine_id = "no-such-engine";
  const auto [status, replies] = run(request({{"op", "hello"}}), config);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "engine create failed: unknown engine id: no-such-engine");
  EXPECT_TRUE(replies.empty());
}

TEST(WorkerConfig, CrashTestOnlyOffTheProcessor) {
  const struct {
    const char* accel;
    const char* crash;
    bool want;
  } cases[] = {{"cuda", "1", true}, {nullptr, "", true}, {"cpu", "1", false}, {"cuda", nullptr, false}};
  for (const auto& c : cases) {
    c.accel ? ::setenv(kWorkerAccelVariable, c.accel, 1) : ::unsetenv(kWorkerAccelVariable);
    c.crash ? ::setenv(kWorkerCrashVariable, c.crash, 1) : ::unsetenv(kWorkerCrashVariable);
    EXPECT_EQ(stt_worker_config_from_environment().crash_test, c.want) << (c.accel ? c.accel : "-");
  }
  ::unsetenv(kWorkerAccelVariable);
  ::unsetenv(kWorkerCrashVariable);
  EXPECT_EQ(stt_worker_config_from_environment().accelerator, "auto");
}

}  // namespace
}  // namespace zuvo::hub::dictation::local_speech
