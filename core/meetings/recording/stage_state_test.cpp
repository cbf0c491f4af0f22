#include "core/meetings/recording/stage_state.h"

#include "base/codec/enum_test_support.h"

namespace zuvo::core::meetings::recording {
namespace {

TEST(StageStateSpellings, EverySpellingReadsAndWritesInVariantOrder) {
  base::codec::expect_enum_family<StageState>(
      {"pending", "submitted", "running", "succeeded", "retryable_failed", "terminal_failed", "cancelled", "skipped"},
      "one of `pending`, `submitted`, `running`, `succeeded`, `retryable_failed`, `terminal_failed`, `cancelled`, "
      "`skipped`");
}

}  // namespace
}  // namespace zuvo::core::meetings::recording
