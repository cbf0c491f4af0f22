#include "hub/dictation/insertion/render_cell.h"

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::insertion {
namespace {

TEST(DelayedRenderCell, ReadsCountOnlyAtOrAfterTheKeys) {
  DelayedRenderCell cell;
  cell.store_text(u"hi");
  const Instant keys = std::chrono::steady_clock::now();
  EXPECT_EQ(cell.render_request(keys - std::chrono::milliseconds(1)), u"hi");
  EXPECT_EQ(cell.status().reads, 0u);  // no keys time yet
  cell.set_keys_sent(keys);
  EXPECT_EQ(cell.render_request(keys - std::chrono::milliseconds(1)), u"hi");
  EXPECT_EQ(cell.status().reads, 0u);
  EXPECT_EQ(cell.render_request(keys), u"hi");
  EXPECT_EQ(cell.status().reads, 1u);
}

TEST(DelayedRenderCell, AfterARenderTheWaitIsOver) {
  DelayedRenderCell cell;
  cell.store_text(u"hi");
  cell.render_request();
  EXPECT_FALSE(cell.render_all());
  EXPECT_FALSE(cell.take_waiting_text());
  EXPECT_FALSE(cell.status().holds_text);

  cell.store_text(u"again");
  EXPECT_EQ(cell.render_all(), u"again");
  cell.store_text(u"kept");
  EXPECT_EQ(cell.take_waiting_text(), u"kept");
}

TEST(DelayedRenderCell, RenderedWithNeedsTheSameSequence) {
  DelayedRenderCell cell;
  cell.set_rendered(7);
  EXPECT_FALSE(cell.rendered_with(7));  // empty cell
  cell.store_text(u"x");
  cell.set_rendered(7);
  EXPECT_TRUE(cell.rendered_with(7));
  EXPECT_FALSE(cell.rendered_with(8));
  cell.mark_destroyed();
  EXPECT_TRUE(cell.status().destroyed);
  EXPECT_FALSE(cell.status().waiting);
}

}  // namespace
}  // namespace zuvo::hub::dictation::insertion
