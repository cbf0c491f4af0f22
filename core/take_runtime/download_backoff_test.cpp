#include "core/take_runtime/download_backoff.h"

#include <gtest/gtest.h>

namespace zuvo::core::take_runtime {
namespace {

TEST(DownloadRetry, DoublesWithoutProgressAndGivesUpAtTheSixth) {
  DownloadBackoff backoff;
  const DownloadRetry expected[] = {{true, 2000}, {true, 4000}, {true, 8000}, {true, 16000}, {true, 30000}, {false, 30000}};
  for (const DownloadRetry& want : expected) EXPECT_EQ(download_retry(backoff, 0), want);
  EXPECT_EQ(backoff.failures, 6u);
}

TEST(DownloadRetry, ProgressResetsTheCount) {
  DownloadBackoff backoff;
  for (int i = 0; i < 5; ++i) download_retry(backoff, 0);
  EXPECT_EQ(download_retry(backoff, 10), (DownloadRetry{true, 1000}));
  EXPECT_EQ(backoff.progress_mark, 10u);
  // The same amount again is no progress.
  EXPECT_EQ(download_retry(backoff, 10), (DownloadRetry{true, 2000}));
}

}  // namespace
}  // namespace zuvo::core::take_runtime
