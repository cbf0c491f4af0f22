#include "core/meetings/cloud/segment_wire.h"

#include <gtest/gtest.h>

#include "base/digest.h"

namespace zuvo::core::meetings::cloud {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

SegmentJob job() {
  SegmentJob j;
  j.track_id = "system";
  j.ordinal = 7;
  j.start_sample = 128'000;
  j.sample_count = 4;
  j.audio = std::string(8, '\x01');
  j.hash = base::sha256_hex(j.audio);
  return j;
}

TEST(SegmentWire, PathsCarryTheMeetingIdInLowerCase) {
  const std::string id = "0E5C7A1B-4C2D-4E8F-9A0B-1C2D3E4F5A6B";
  EXPECT_EQ(segment_path(id, job()), "/v2/meetings/0e5c7a1b-4c2d-4e8f-9a0b-1c2d3e4f5a6b/tracks/system/segments/7");
  EXPECT_EQ(warm_path(id), "/v2/meetings/0e5c7a1b-4c2d-4e8f-9a0b-1c2d3e4f5a6b/segments/warm");

  const auto warm = warm_request(id);
  EXPECT_EQ(warm.method, "POST");
  EXPECT_EQ(warm.body, "{}");
  EXPECT_TRUE(warm.headers.empty());
  EXPECT_EQ(warm.meeting_id, "0e5c7a1b-4c2d-4e8f-9a0b-1c2d3e4f5a6b");
  EXPECT_FALSE(warm.limit);

  const auto put = segment_request(id, job(), false, {});
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.body, job().audio);
}

TEST(SegmentWire, HeadersAskForTextAndSendTermsOnlyWhenThereAreSome) {
  EXPECT_EQ(segment_headers(job(), true, {}), (Headers{{"x-segment-start", "128000"},
                                                      {"x-segment-sha256", job().hash},
                                                      {"x-segment-transcribe", "1"}}));
  const auto with_terms = segment_headers(job(), false, {"TCP/IP", "Zoë \"Z\""});
  ASSERT_EQ(with_terms.size(), 4u);
  EXPECT_EQ(with_terms[2].second, "0");
  EXPECT_EQ(with_terms[3], (std::pair<std::string, std::string>{"x-segment-terms", R"(["TCP\/IP","Zoë \"Z\""])"}));
}

TEST(SegmentWire, TermsKeepDistinctUsableWordsWithinTheLimits) {
  const std::string sixty_four(64, 'a');
  const std::string accented64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\xC3\xA9";  // é, two bytes, one character
    return s;
  }();
  EXPECT_EQ(terms_from_vocabulary({"Kubernetes", "", "Kubernetes", "tab\there", "c1\xC2\x85", sixty_four + "b",
                                   sixty_four, accented64, "\xFF"}),
            (std::vector<std::string>{"Kubernetes", sixty_four, accented64}));

  std::vector<std::string> many;
  for (int i = 0; i < 60; ++i) many.push_back("w" + std::to_string(i));
  const auto fifty = terms_from_vocabulary(many);
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(fifty.back(), "w49");

  // 18 words of 64 characters make 1,152; the 19th would pass 1,200.
  std::vector<std::string> long_words;
  for (int i = 0; i < 20; ++i) long_words.push_back(std::string(62, 'x') + std::to_string(10 + i));
  EXPECT_EQ(terms_from_vocabulary(long_words).size(), 18u);
}

}  // namespace
}  // namespace zuvo::core::meetings::cloud
