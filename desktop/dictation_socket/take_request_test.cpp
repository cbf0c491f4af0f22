#include "desktop/dictation_socket/take_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::dictation_socket {
namespace {

TEST(TakeRequestTest, CarriesTheStartMessageWithItsDigest) {
  CaptureAdmission admission{"entry-1", "second", {}};
  const core::meetings::recording::BreakerReceipt receipt{3, 4, true, 5};
  const auto request = take_request_new(admission, receipt, "abc");
  EXPECT_EQ(request.entry_id, "entry-1");
  EXPECT_EQ(request.start_digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(request.start_message, "abc");
  EXPECT_EQ(request.admission_record, receipt);
}

TEST(TakeRequestTest, CapabilitiesNameTheProtocolAndAllFiveFlags) {
  const auto message = nlohmann::json::parse(realtime_capabilities("take \"1\"", 16000));
  EXPECT_EQ(message["type"], "start");
  EXPECT_EQ(message["protocol"], "zuvo.realtime.v1");
  EXPECT_EQ(message["audioFormat"], "linear16");
  EXPECT_EQ(message["sampleRate"], 16000);
  EXPECT_EQ(message["takeId"], "take \"1\"");
  EXPECT_EQ(message["cleanupModel"], "auto");
  for (const char* flag : {"acceptsCleanupPending", "acceptsModeAwareCleanupDeadlines", "acceptsTakeLengthBudgets",
                           "acceptsCompletionReceipts", "acceptsRecognitionAfterStop"}) {
    EXPECT_EQ(message[flag], true) << flag;
  }
  EXPECT_EQ(message.size(), 11u);
}

TEST(TakeRequestTest, CapabilitiesAreCompactWithKeysInByteOrder) {
  const std::string expected =
      R"({"acceptsCleanupPending":true,"acceptsCompletionReceipts":true,"acceptsModeAwareCleanupDeadlines":true,)"
      R"("acceptsRecognitionAfterStop":true,"acceptsTakeLengthBudgets":true,"audioFormat":"linear16",)"
      R"("cleanupModel":"auto","protocol":"zuvo.realtime.v1","sampleRate":16000,"takeId":"a\"b\\c","type":"start"})";
  EXPECT_EQ(realtime_capabilities("a\"b\\c", 16000), expected);
  EXPECT_EQ(realtime_capabilities("a\"b\\c", 16000), realtime_capabilities("a\"b\\c", 16000));
  EXPECT_NE(realtime_capabilities("", 16000).find(R"("takeId":"")"), std::string::npos);
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
