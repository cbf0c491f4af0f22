#include "hub/dictation/insertion/restore_policy.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::insertion {
namespace {

using K = RestoreEventKind;
using A = ClipboardRestoreAction;

struct Policy {
  ClipboardRestoreState state;
  ClipboardRestoreAnswer send(K kind, std::uint64_t now, std::uint8_t mode = 0, bool carry = false) {
    ClipboardRestoreEvent event{.kind = kind, .now = now, .mode = mode, .carry = carry, .dispatch_mark = std::nullopt};
    auto answer = clipboard_restore_step(state, event);
    state = answer.state;
    return answer;
  }
};

TEST(ClipboardRestorePolicy, ReadSetsRestoreAtTheFloorOrFiftyAfterTheRead) {
  for (const auto& [read_after, restore_at] : {std::pair{100u, 1450u}, std::pair{600u, 1650u}}) {
    Policy p;
    p.send(K::begin, 0, 1);
    p.send(K::pasted, 1000);
    p.send(K::read, 1000 + read_after);
    EXPECT_EQ(p.state.restore_at, restore_at);
    EXPECT_FALSE(p.state.read_deadline);
    p.send(K::read, 1900);  // a second read changes nothing
    EXPECT_EQ(p.state.restore_at, restore_at);
    EXPECT_EQ(p.send(K::tick, restore_at - 1).reason, "not_due");
    auto due = p.send(K::tick, restore_at);
    EXPECT_EQ(due.action, A::restore);
    EXPECT_EQ(due.action_mode, 1);
    EXPECT_TRUE(p.send(K::restored, restore_at + 5).accepted);
    EXPECT_FALSE(p.state.transaction);
  }
}

TEST(ClipboardRestorePolicy, UnreadPasteClosesWithRestoreFinal) {
  Policy p;
  p.send(K::begin, 0);
  p.send(K::pasted, 10);
  EXPECT_EQ(p.send(K::tick, 1509).reason, "not_due");
  auto answer = p.send(K::tick, 1510);
  EXPECT_EQ(answer.action, A::restore_final);
  EXPECT_EQ(answer.reason, "unread");
  EXPECT_FALSE(p.state.transaction);
  EXPECT_FALSE(answer.wake);
}

TEST(ClipboardRestorePolicy, BeginWhilePredecessorUnreadIsRefusedThenCarriesAfterRead) {
  Policy p;
  p.send(K::begin, 0, 3);
  p.send(K::pasted, 10);
  auto refused = p.send(K::begin, 20, 0, true);
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.reason, "predecessor_unread");
  p.send(K::read, 30);
  auto carried = p.send(K::begin, 40, 0, true);
  EXPECT_TRUE(carried.accepted);
  EXPECT_EQ(carried.reason, "carried_original_forward");
  EXPECT_EQ(p.state.mode, 3);
  EXPECT_EQ(p.state.id, 2u);
}

TEST(ClipboardRestorePolicy, NoPasteWithinTheDispatchDeadlineRestores) {
  Policy p;
  p.send(K::begin, 100);
  EXPECT_EQ(p.send(K::tick, 1600).action, A::restore);
}

TEST(ClipboardRestorePolicy, CopiesAndLostOwnershipEndTheTransaction) {
  Policy p;
  p.send(K::begin, 0);
  EXPECT_EQ(p.send(K::not_pasted, 5).action, A::restore);
  auto preempted = p.send(K::preempted_by_copy, 6);
  EXPECT_EQ(preempted.action, A::none);
  EXPECT_EQ(preempted.note, "preemptedByCopy");

  p.send(K::begin, 10);
  auto lost = p.send(K::ownership_lost, 11);
  EXPECT_EQ(lost.action, A::discard);
  EXPECT_EQ(lost.note, "ownershipLost");
}

TEST(ClipboardRestorePolicy, OddEvents) {
  Policy p;
  auto idle = p.send(K::tick, 0);
  EXPECT_TRUE(idle.accepted);
  EXPECT_EQ(idle.reason, "idle");
  EXPECT_FALSE(idle.wake);
  p.send(K::begin, 0);
  auto restored = p.send(K::restored, 1);
  EXPECT_FALSE(restored.accepted);
  EXPECT_EQ(restored.reason, "no_restore_issued");
  p.send(K::stop, 2);
  p.send(K::restored, 3);
  EXPECT_EQ(p.send(K::begin, 4).reason, "stopped");
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
