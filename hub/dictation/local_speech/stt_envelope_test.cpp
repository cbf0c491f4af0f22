#include "hub/dictation/local_speech/stt_envelope.h"

#include <cstring>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;

SttEnvelope failure(std::string kind, std::string message) {
  return std::unexpected(SttError{std::move(kind), std::move(message)});
}

TEST(SttEnvelope, ParsesResultsErrorsAndRefusesWhatIsNoEnvelope) {
  const struct {
    const char* text;
    SttEnvelope want;
  } cases[] = {
      {R"({"ok":true,"result":{"text":"hi"}})", Json{{"text", "hi"}}},
      {R"({"ok":true})", Json(nullptr)},
      {R"({"error":{"kind":"ModelMissing","message":"model missing: m","modelId":"m"},"ok":false})",
       failure("ModelMissing", "model missing: m")},
      {"", failure("EngineFailure", "unreadable answer: not JSON")},
      {"{\"ok\":tru", failure("EngineFailure", "unreadable answer: not JSON")},
      {"[true]", failure("EngineFailure", "unreadable answer: not an object")},
      {R"({"ok":"yes","result":1})", failure("EngineFailure", "unreadable answer: no boolean \"ok\"")},
      {R"({"ok":false})", failure("EngineFailure", "unreadable answer: no \"error\" object")},
      {R"({"ok":false,"error":{"kind":"X"}})",
       failure("EngineFailure", "unreadable answer: no \"kind\" and \"message\" texts")},
      {R"({"ok":false,"error":{"kind":1,"message":"m"}})",
       failure("EngineFailure", "unreadable answer: no \"kind\" and \"message\" texts")},
  };
  for (const auto& c : cases) EXPECT_EQ(stt_envelope_parse(c.text), c.want) << c.text;
}

int g_freed = 0;
void counting_free(char* text) {
  ++g_freed;
  delete[] text;
}

TEST(SttEnvelope, LibraryAnswersAreCopiedAndGivenBackOnce) {
  g_freed = 0;
  EXPECT_EQ(stt_result_from_cstring(counting_free, nullptr), failure("EngineFailure", "the engine returned nothing"));
  EXPECT_EQ(g_freed, 0);
  const std::string text = R"({"ok":true,"result":[1,2]})";
  char* answer = new char[text.size() + 1];
  std::memcpy(answer, text.c_str(), text.size() + 1);
  EXPECT_EQ(stt_result_from_cstring(counting_free, answer), Json::array({1, 2}));
  EXPECT_EQ(g_freed, 1);
}

TEST(SttEnvelope, WrittenBackAsCompactSortedJson) {
  EXPECT_EQ(stt_envelope_text(Json{{"text", "a"}, {"b", 1}}), R"({"ok":true,"result":{"b":1,"text":"a"}})");
  EXPECT_EQ(stt_envelope_text(failure("NoSpeechDetected", "none")),
            R"({"error":{"kind":"NoSpeechDetected","message":"none"},"ok":false})");
  // A text from the engine with broken UTF-8 still makes a reply.
  EXPECT_EQ(stt_envelope_text(Json{{"text", "a\xff"}}), "{\"ok\":true,\"result\":{\"text\":\"a\xEF\xBF\xBD\"}}");
  for (const auto& envelope : {SttEnvelope(Json{{"x", 1.5}}), failure("K", "m")}) {
    EXPECT_EQ(stt_envelope_parse(stt_envelope_text(envelope)), envelope);
  }
}

}  // namespace
}  // namespace zuvo::hub::dictation::local_speech
