#include "os/desktop/scripted_clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace zuvo::os {
namespace {

ClipboardBytes bytes_of(std::string_view text) { return ClipboardBytes(text.begin(), text.end()); }

// An owner that offers a text by delayed rendering and records what it saw,
// as the paste engine's hidden window does.
class RecordingOwner final : public ClipboardOwner {
 public:
  RecordingOwner(ScriptedClipboard& clipboard, std::u16string text) : clipboard_(clipboard), text_(std::move(text)) {}

  void render_format(ClipboardFormat format, ClipboardRender& render) override {
    ++renders;
    if (format == clipboard_format::kUnicodeText && render.put(unicode_text_bytes(text_))) {
      rendered_sequence = clipboard_.sequence_number();
    }
  }
  void clipboard_destroyed() override { ++destroyed; }

  int renders = 0;
  int destroyed = 0;
  std::uint32_t rendered_sequence = 0;

 private:
  ScriptedClipboard& clipboard_;
  std::u16string text_;
};

TEST(Clipboard, OneOpenerAtATime) {
  ScriptedClipboard clipboard;
  auto first = clipboard.open(nullptr);
  ASSERT_TRUE(first);
  auto second = clipboard.open(nullptr);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, "clipboard_busy");
  (*first)->close();
  EXPECT_TRUE(clipboard.open(nullptr));

  clipboard.hold(true);
  EXPECT_FALSE(clipboard.open(nullptr));
  clipboard.hold(false);
  clipboard.fail_next_opens(2);
  EXPECT_FALSE(clipboard.open(nullptr));
  EXPECT_FALSE(clipboard.open(nullptr));
  EXPECT_TRUE(clipboard.open(nullptr));
}

TEST(Clipboard, KeepsFormatsInOrderAndCountsEveryChange) {
  ScriptedClipboard clipboard;
  const ClipboardFormat html = clipboard.register_format("HTML Format");
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(clipboard.register_format("html format"), html);
  EXPECT_NE(clipboard.register_format("Rich Text Format"), html);
  EXPECT_EQ(clipboard.register_format(""), 0u);

  const std::uint32_t before = clipboard.sequence_number();
  ASSERT_TRUE(clipboard.copy({{clipboard_format::kUnicodeText, unicode_text_bytes(u"hi")},
                              {html, bytes_of("<b>hi</b>")}}));
  EXPECT_EQ(clipboard.sequence_number(), before + 3);  // empty and two sets

  auto session = clipboard.open(nullptr);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)->formats(), (std::vector<ClipboardFormat>{clipboard_format::kUnicodeText, html}));
  EXPECT_EQ((*session)->get(html).value(), bytes_of("<b>hi</b>"));
  EXPECT_EQ(text_from_unicode_bytes((*session)->get(clipboard_format::kUnicodeText).value()), u"hi");
  EXPECT_EQ((*session)->get(clipboard_format::kHdrop).error().code, "format_unavailable");
}

TEST(Clipboard, DelayedRenderingGivesAReadReceipt) {
  ScriptedClipboard clipboard;
  auto owner = std::make_shared<RecordingOwner>(clipboard, u"dictated");
  {
    auto session = clipboard.open(owner);
    ASSERT_TRUE(session);
    ASSERT_TRUE((*session)->empty());
    ASSERT_TRUE((*session)->set_delayed(clipboard_format::kUnicodeText));
  }
  EXPECT_TRUE(clipboard.owned_by(owner.get()));
  const std::uint32_t after_put = clipboard.sequence_number();
  EXPECT_EQ(clipboard.peek(clipboard_format::kUnicodeText), std::nullopt);  // nothing rendered yet

  EXPECT_EQ(clipboard.read_text_as_app(), u"dictated");
  EXPECT_EQ(owner->renders, 1);
  EXPECT_GT(owner->rendered_sequence, after_put);
  // The render is the only change since the put: the owner can tell it is its own.
  EXPECT_EQ(owner->rendered_sequence, clipboard.sequence_number());

  EXPECT_EQ(clipboard.read_text_as_app(), u"dictated");
  EXPECT_EQ(owner->renders, 1);  // rendered once, then kept
}

TEST(Clipboard, AnotherCopyTakesOwnershipAway) {
  ScriptedClipboard clipboard;
  auto owner = std::make_shared<RecordingOwner>(clipboard, u"dictated");
  {
    auto session = clipboard.open(owner);
    ASSERT_TRUE((*session)->empty());
    ASSERT_TRUE((*session)->set_delayed(clipboard_format::kUnicodeText));
  }
  ASSERT_TRUE(clipboard.copy_text("the user's copy"));
  EXPECT_EQ(owner->destroyed, 1);
  EXPECT_FALSE(clipboard.owned_by(owner.get()));
  EXPECT_TRUE(clipboard.owned_by(nullptr));
  EXPECT_EQ(clipboard.read_text_as_app(), u"the user's copy");
  EXPECT_EQ(owner->renders, 0);
}

TEST(Clipboard, DelayedRenderingNeedsTheOwner) {
  ScriptedClipboard clipboard;
  auto session = clipboard.open(nullptr);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)->set_delayed(clipboard_format::kUnicodeText).error().code, "no_owner");

  (*session)->close();
  EXPECT_EQ((*session)->set(clipboard_format::kUnicodeText, {}).error().code, "clipboard_closed");

  auto owner = std::make_shared<RecordingOwner>(clipboard, u"x");
  auto owned = clipboard.open(owner);
  ASSERT_TRUE(owned);
  EXPECT_EQ((*owned)->set_delayed(clipboard_format::kUnicodeText).error().code, "not_owner");
}

TEST(Clipboard, ConcurrentWritersSeeUniqueIncreasingSequenceNumbers) {
  ScriptedClipboard clipboard;
  constexpr int kThreads = 8;
  constexpr int kWrites = 200;
  std::vector<std::vector<std::uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites;) {
        auto session = clipboard.open(nullptr);
        if (!session) {
          std::this_thread::yield();  // another writer has it: retry, as callers do
          continue;
        }
        ASSERT_TRUE((*session)->empty());
        ASSERT_TRUE((*session)->set(clipboard_format::kUnicodeText, unicode_text_bytes(u"w")));
        seen[t].push_back(clipboard.sequence_number());
        ++i;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::uint32_t> all;
  for (const auto& numbers : seen) {
    EXPECT_TRUE(std::ranges::is_sorted(numbers));
    EXPECT_EQ(std::ranges::adjacent_find(numbers), numbers.end());
    all.insert(numbers.begin(), numbers.end());
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads * kWrites});
  EXPECT_EQ(clipboard.history().size(), std::size_t{kThreads * kWrites * 2});
}

}  // namespace
}  // namespace zuvo::os
