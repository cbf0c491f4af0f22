#include "hub/dictation/input_threads/paste_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "base/utf.h"
#include "hub/dictation/input_threads/test_support.h"
#include "os/desktop/scripted_desktop.h"

namespace zuvo::hub::dictation::input_threads {
namespace {

constexpr std::uintptr_t kMarker = 0x5A55;

struct Outcome {
  std::uint64_t take = 0;
  bool failed = false;
  std::string thread{};
};

struct Request {
  std::uint64_t take = 0;
  std::string text{};
  std::function<void(Outcome)> reply{};
};

// What the engines of one test saw.
struct Record {
  std::mutex mu;
  std::condition_variable cv;
  bool with_owner = true;
  std::uint64_t gated_take = 0;  // run_paste of this take waits for `open`
  bool open = false;
  bool gated_running = false;
  int in_flight = 0;
  int max_in_flight = 0;
  std::vector<std::uint64_t> runs;
  std::vector<std::string> threads;
  std::vector<std::uint32_t> guard_depths;
  int via_read_wait = 0;
  int drops = 0;
  int flushes = 0;

  void release_gate() {
    {
      std::lock_guard lock(mu);
      open = true;
    }
    cv.notify_all();
  }
};

class FakeEngine {
 public:
  using Request = input_threads::Request;
  using Outcome = input_threads::Outcome;

  FakeEngine(os::Desktop desktop, Record& record) : desktop_(desktop), record_(record) {}

  bool create_clipboard_owner_window() { return record_.with_owner; }

  Outcome run_paste(Request& request, PasteThreadContext<Request>&) {
    {
      std::unique_lock lock(record_.mu);
      record_.runs.push_back(request.take);
      record_.threads.push_back(base::current_thread_name());
      record_.guard_depths.push_back(agent::thread_guard_depth());
      record_.max_in_flight = std::max(record_.max_in_flight, ++record_.in_flight);
      if (request.take == record_.gated_take) {
        record_.gated_running = true;
        record_.cv.notify_all();
        record_.cv.wait(lock, [&] { return record_.open; });
      }
    }
    struct Done {
      Record& r;
      ~Done() {
        std::lock_guard lock(r.mu);
        --r.in_flight;
      }
    } done{record_};
    if (request.text == "boom") throw std::runtime_error("engine failure");
    // The clipboard is put and read here, on the paste thread.
    auto session = desktop_.clipboard.open(nullptr);
    if (!session) throw std::runtime_error("clipboard busy");
    (void)(*session)->empty();
    (void)(*session)->set(os::clipboard_format::kUnicodeText,
                          os::unicode_text_bytes(base::utf8_to_utf16_lossy(request.text)));
    (*session)->close();
    const os::KeyInput keys[] = {os::KeyInput::down(os::vk::kLControl), os::KeyInput::down(os::vk::kV),
                                 os::KeyInput::release(os::vk::kV), os::KeyInput::release(os::vk::kLControl)};
    desktop_.keyboard.send_inputs(keys, kMarker);
    return {request.take, false, base::current_thread_name()};
  }

  Outcome internal_failure(const Request& request) { return {request.take, true, base::current_thread_name()}; }

  void drop_clipboard_state() {
    std::lock_guard lock(record_.mu);
    ++record_.drops;
  }

  std::optional<Request> paste_read_wait(PasteThreadContext<Request>& context) {
    context.pump_messages_until(context.clock.monotonic_now());
    auto next = context.try_take();
    if (next) {
      std::lock_guard lock(record_.mu);
      ++record_.via_read_wait;
    }
    return next;
  }

  bool restore_pending() { return false; }

  void flush_delayed_clipboard_text() {
    std::lock_guard lock(record_.mu);
    ++record_.flushes;
  }

 private:
  os::Desktop desktop_;
  Record& record_;
};

// Replies gathered from the paste thread.
struct Replies {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Outcome> outcomes;

  std::function<void(Outcome)> reply() {
    return [this](Outcome outcome) {
      {
        std::lock_guard lock(mu);
        outcomes.push_back(std::move(outcome));
      }
      cv.notify_all();
    };
  }
  bool await(std::size_t count) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return outcomes.size() >= count; });
  }
};

class PasteThreadTest : public ::testing::Test {
 protected:
  PasteThreadTest() {
    app = desktop.open_app_with_field(
        4242, "C:\\Apps\\notes.exe", "Notes",
        os::ElementSpec{.control_type = os::control_type::kEdit, .text_field = true, .text = ""});
  }

  std::unique_ptr<PasteThread<FakeEngine>> make_thread(PasteThreadStarter starter = start_named_thread) {
    return std::make_unique<PasteThread<FakeEngine>>(
        clock, [this] { return std::make_unique<FakeEngine>(desktop.platform(), record); }, std::move(starter));
  }

  bool send(PasteThread<FakeEngine>& thread, std::uint64_t take, std::string text) {
    Request request{take, std::move(text), replies.reply()};
    return thread.send(request);
  }

  std::string field_text() { return desktop.scripted_ui_automation().field_text(app.field).value_or("(none)"); }

  test::LogCapture log;
  os::RealClock clock;
  os::ScriptedDesktop desktop;
  os::ScriptedDesktop::App app;
  Record record;
  Replies replies;
};

TEST_F(PasteThreadTest, RequestsRunOneAtATimeInOrderOnThePasteThread) {
  record.gated_take = 1;
  auto thread = make_thread();
  ASSERT_TRUE(send(*thread, 1, "one "));
  {
    std::unique_lock lock(record.mu);
    ASSERT_TRUE(record.cv.wait_for(lock, std::chrono::seconds(10), [&] { return record.gated_running; }));
  }
  ASSERT_TRUE(send(*thread, 2, "two "));
  ASSERT_TRUE(send(*thread, 3, "three"));
  record.release_gate();
  ASSERT_TRUE(replies.await(3));

  EXPECT_EQ(field_text(), "one two three");
  std::lock_guard lock(record.mu);
  EXPECT_EQ(record.runs, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(record.max_in_flight, 1);
  EXPECT_EQ(record.threads, std::vector<std::string>(3, "zuvo-dictation-paste"));
  EXPECT_EQ(record.guard_depths, std::vector<std::uint32_t>(3, 1));
  EXPECT_EQ(record.via_read_wait, 2);  // both arrived during an earlier paste
  std::lock_guard replies_lock(replies.mu);
  for (const auto& outcome : replies.outcomes) {
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.thread, "zuvo-dictation-paste");
  }
  EXPECT_NE(thread->thread_id(), 0u);
}

TEST_F(PasteThreadTest, AFailedPasteOrReplyIsLoggedAndTheThreadGoesOn) {
  auto thread = make_thread();
  ASSERT_TRUE(send(*thread, 7, "boom"));
  Request throwing{8, "x", [](Outcome) { throw std::runtime_error("reply failure"); }};
  ASSERT_TRUE(thread->send(throwing));
  ASSERT_TRUE(send(*thread, 9, "fine"));
  ASSERT_TRUE(replies.await(2));

  EXPECT_TRUE(log.await("paste: take=g7 paste failed (internal error)"));
  EXPECT_TRUE(log.await("paste: take=g8 the paste's end failed (internal error)"));
  std::lock_guard lock(replies.mu);
  EXPECT_EQ(replies.outcomes[0].take, 7u);
  EXPECT_TRUE(replies.outcomes[0].failed);
  EXPECT_EQ(replies.outcomes[1].take, 9u);
  EXPECT_FALSE(replies.outcomes[1].failed);
  EXPECT_EQ(field_text(), "xfine");
  std::lock_guard record_lock(record.mu);
  EXPECT_EQ(record.drops, 1);
}

TEST_F(PasteThreadTest, WithoutAnOwnerWindowPastesStillRun) {
  record.with_owner = false;
  auto thread = make_thread();
  ASSERT_TRUE(send(*thread, 1, "text"));
  ASSERT_TRUE(replies.await(1));
  EXPECT_EQ(log.count("paste: no clipboard owner window: reads cannot be seen, every paste restores at the read wait"),
            1);
  EXPECT_EQ(field_text(), "text");
  thread.reset();
  std::lock_guard lock(record.mu);
  EXPECT_EQ(record.flushes, 1);  // no restore pending after the paste
}

TEST_F(PasteThreadTest, AThreadThatCannotStartLeavesRequestsWithTheCaller) {
  auto thread = make_thread([](std::string, std::function<void()>) -> base::Result<base::NamedThread> {
    return base::fail("thread_start_failed", "no thread");
  });
  Request request{1, "text", replies.reply()};
  EXPECT_FALSE(thread->send(request));
  EXPECT_FALSE(thread->send(request));
  EXPECT_EQ(log.count("paste: the paste thread could not start"), 1);
  ASSERT_TRUE(request.reply);  // still the caller's to answer
  EXPECT_EQ(thread->thread_id(), 0u);
}

TEST_F(PasteThreadTest, WakeUpsAloneChangeNothingAndOtherMessagesAreDispatched) {
  auto thread = make_thread();
  ASSERT_TRUE(send(*thread, 1, "a"));
  ASSERT_TRUE(replies.await(1));
  ASSERT_TRUE(test::eventually([&] { return thread->thread_id() != 0; }));
  std::promise<std::string> dispatched_on;
  ASSERT_TRUE(thread->mailbox().post({kMsgPasteWake, 0, 0, {}}));
  ASSERT_TRUE(thread->mailbox().post({0x0308, 0, 0, [&] { dispatched_on.set_value(base::current_thread_name()); }}));
  EXPECT_EQ(dispatched_on.get_future().get(), "zuvo-dictation-paste");
  ASSERT_TRUE(send(*thread, 2, "b"));
  ASSERT_TRUE(replies.await(2));
  EXPECT_EQ(field_text(), "ab");
  std::lock_guard lock(record.mu);
  EXPECT_EQ(record.runs, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(PasteThreadTest, ShutdownRunsWhatIsQueuedThenEnds) {
  auto thread = make_thread();
  for (std::uint64_t take = 1; take <= 3; ++take) ASSERT_TRUE(send(*thread, take, std::to_string(take)));
  thread.reset();
  std::lock_guard lock(replies.mu);
  EXPECT_EQ(replies.outcomes.size(), 3u);
  EXPECT_EQ(field_text(), "123");
}

}  // namespace
}  // namespace zuvo::hub::dictation::input_threads
