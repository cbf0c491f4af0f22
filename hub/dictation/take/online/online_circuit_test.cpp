#include "hub/dictation/take/online/online_circuit.h"

#include <gtest/gtest.h>

#include "hub/platform/stage_log/stage_lines_for_tests.h"
#include "os/clock/manual_clock.h"

namespace zuvo::hub::dictation::take::online {
namespace {

using namespace std::chrono_literals;

class OnlineCircuitTest : public ::testing::Test {
 protected:
  std::shared_ptr<os::ManualClock> clock_ = std::make_shared<os::ManualClock>();
  OnlineCircuit circuit_{clock_, "run-1-1700000000000"};
  platform::StageLines log_;

  void fail_online_take() {
    auto receipt = circuit_.admit();
    ASSERT_TRUE(receipt.has_value());
    circuit_.report(*receipt, 3);
  }
};

TEST_F(OnlineCircuitTest, SecondFailureRefusesTakesUntilTheWindowPassesThenOneProbeCloses) {
  fail_online_take();
  fail_online_take();
  clock_->advance(10s);
  auto refused = circuit_.admit();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kCircuitOpenRefusal);

  clock_->advance(20s);
  auto probe = circuit_.admit();
  ASSERT_TRUE(probe.has_value());
  EXPECT_TRUE(probe->probe);
  EXPECT_FALSE(circuit_.admit().has_value()) << "only one probe at a time";
  circuit_.report(*probe, 0);
  EXPECT_TRUE(circuit_.admit().has_value());
  EXPECT_FALSE(circuit_.breaker().open_record.has_value());
}

TEST_F(OnlineCircuitTest, BackOffDoublesOnTheManualClockAndCaps) {
  fail_online_take();
  std::vector<double> windows;
  for (int i = 0; i < 6; ++i) {
    fail_online_take();
    windows.push_back(circuit_.breaker().open_record->window);
    clock_->advance(std::chrono::seconds(static_cast<int>(windows.back())) - 1s);
    EXPECT_FALSE(circuit_.admit().has_value()) << "still open one second before the end";
    clock_->advance(1s);
  }
  EXPECT_EQ(windows, (std::vector<double>{30, 60, 120, 240, 300, 300}));
}

TEST_F(OnlineCircuitTest, NetworkBackClosesAFailureOpeningButNotAHardRefusal) {
  fail_online_take();
  fail_online_take();
  circuit_.network_back();
  EXPECT_TRUE(circuit_.admit().has_value());

  auto receipt = circuit_.admit();
  circuit_.report(*receipt, 5);
  circuit_.network_back();
  EXPECT_FALSE(circuit_.admit().has_value());
  EXPECT_EQ(log_.details("online take"), (std::vector<std::string>{"network back: the cloud is available",
                                                      "network back: the cloud is still held"}));
}

TEST_F(OnlineCircuitTest, AnotherAccountStartsClosedAndOldReportsAreIgnored) {
  circuit_.note_account_epoch(1);
  fail_online_take();
  auto stale = circuit_.admit();
  circuit_.note_account_epoch(2);
  circuit_.report(*stale, 3);
  fail_online_take();
  EXPECT_FALSE(circuit_.breaker().open_record.has_value());
  EXPECT_EQ(circuit_.breaker().failures, 1u);
}

TEST_F(OnlineCircuitTest, RefusedFreshLineIsLogged) {
  fail_online_take();
  fail_online_take();
  EXPECT_FALSE(circuit_.admit_fresh_line(12).has_value());
  EXPECT_EQ(log_.details("online take"), (std::vector<std::string>{"take=g12 no fresh line: the circuit is open"}));
}

}  // namespace
}  // namespace zuvo::hub::dictation::take::online
