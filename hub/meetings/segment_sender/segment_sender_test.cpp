#include "hub/meetings/segment_sender/segment_sender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "testing/audio_samples.h"

namespace zuvo::hub::meetings::segment_sender {
namespace {

using namespace std::chrono_literals;
using core::meetings::cloud::MeetingAnswer;
using core::meetings::cloud::MeetingRequest;

constexpr auto kPatience = 60s;  // a bound for waits that should end far sooner
const std::string kMeetingId = "0E5C7A1B-4C2D-4E8F-9A0B-1C2D3E4F5A6B";
const std::string kSegmentPrefix = "/v2/meetings/0e5c7a1b-4c2d-4e8f-9a0b-1c2d3e4f5a6b/tracks/";

std::string pcm(const std::vector<std::int16_t>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}
std::string voice(int ms) { return pcm(testing::sine_samples(440, ms, 16'000, 0.1)); }
std::string quiet(int ms) { return pcm(testing::silence_samples(ms, 16'000)); }

std::optional<std::string> header(const MeetingRequest& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// Waits on one condition variable for every kind of change the tests watch.
class Watch {
 public:
  template <class F>
  bool wait(F&& done) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kPatience, [&] { return done(); });
  }
  // Notifies under the lock: a waiter that sees the change may end the test and destroy this.
  template <class F>
  void change(F&& f) {
    std::lock_guard lock(mutex_);
    f();
    cv_.notify_all();
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

struct Performed {
  MeetingRequest request;
  std::string thread;
};

class FakeHost : public SegmentHost {
 public:
  explicit FakeHost(Watch& watch) : watch_(watch) {}

  std::atomic<double> seconds{100};
  std::atomic<double> step{0};  // seconds the clock moves at each reading
  static constexpr std::int64_t kNotRecording = -1;
  std::atomic<std::int64_t> position{kNotRecording};
  std::atomic<bool> allowed{true};
  std::atomic<bool> online{true};
  std::vector<std::string> words{"Kubernetes"};
  // Answers segment PUTs; warm-ups answer {"live":"on"} unless `warm_answer` is set.
  std::function<MeetingAnswer(const MeetingRequest&)> segment_answer = [](const MeetingRequest&) {
    return MeetingAnswer{std::nullopt, R"({"text":"hello","tokens":[]})"};
  };
  std::optional<MeetingAnswer> warm_answer;
  std::vector<std::optional<MeetingAnswer>> presets;  // given out in order, then none

  // Read under watch.mutex().
  std::vector<Performed> performed;
  std::vector<std::string> logs;
  int preset_calls = 0;
  int speaker_reads = 0;
  int pauses = 0;

  std::size_t count(std::string_view method) const {
    return std::ranges::count_if(performed, [&](const Performed& p) { return p.request.method == method; });
  }
  std::size_t log_count(std::string_view line) const { return std::ranges::count(logs, line); }

  double elapsed_seconds() override { return seconds.fetch_add(step); }
  std::optional<std::int64_t> recording_position_ms() override {
    const std::int64_t at = position;
    return at == kNotRecording ? std::nullopt : std::optional(at);
  }
  bool cloud_text_allowed() override { return allowed; }
  bool take_online() override { return online; }
  std::optional<MeetingAnswer> preset_answer() override {
    std::optional<MeetingAnswer> answer;
    watch_.change([&] {
      if (static_cast<std::size_t>(preset_calls) < presets.size()) answer = presets[preset_calls];
      ++preset_calls;
    });
    return answer;
  }
  MeetingAnswer perform(const MeetingRequest& request) override {
    const auto answer = request.method == "PUT" ? segment_answer(request)
                                                : warm_answer.value_or(MeetingAnswer{std::nullopt, R"({"live":"on"})"});
    watch_.change([&] { performed.push_back({request, base::current_thread_name()}); });
    return answer;
  }
  void save_records(std::vector<std::pair<std::string, std::string>>) override {}
  std::optional<std::string> load_record(const std::string&) override { return std::nullopt; }
  std::vector<CallSpeakerRecord> call_speakers() override {
    watch_.change([&] { ++speaker_reads; });
    return {};
  }
  std::vector<std::string> known_speaker_names() override { return {}; }
  std::vector<std::string> vocabulary() override { return words; }
  void pause_live_text() override {
    watch_.change([&] { ++pauses; });
  }
  void log(std::string_view line) override {
    watch_.change([&] { logs.emplace_back(line); });
  }

 private:
  Watch& watch_;
};

class SegmentSenderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (sender_) cancel_segment_sender(*sender_);
    if (driver_) {
      EXPECT_TRUE(driver_->join());
    }
    sender_.reset();
    // No request thread may outlive the host it calls.
    EXPECT_TRUE(watch_.wait([&] { return running_ == 0; }));
  }

  void create(std::map<std::string, std::uint8_t> kinds = {{"mic", 0}, {"system", 1}}) {
    std::vector<SegmentFeed> feeds;
    for (const auto& [track, kind] : kinds) {
      auto [tx, rx] = handoff::make_live_tap();
      taps_.emplace(track, std::move(tx));
      feeds.push_back({track, std::move(rx)});
    }
    auto starter = [this](std::string name, std::function<void()> body) -> base::Status {
      bool refuse = false;
      watch_.change([&] {
        if (refusals_ > 0) {
          --refusals_;
          refuse = true;
        } else {
          ++running_;
        }
      });
      if (refuse) return base::fail("thread_start_failed", "refused by the test");
      return start_detached_thread(std::move(name), [this, body = std::move(body)] {
        body();
        watch_.change([&] { --running_; });
      });
    };
    sender_ = create_segment_sender(kMeetingId, std::move(kinds), std::move(feeds), host_, starter);
  }

  void drive() {
    auto thread = base::NamedThread::spawn("meeting-nearlive", [this] {
      drive_segment_sender(sender_, [this](const NearLiveState& status) {
        watch_.change([&] { statuses_.push_back(status); });
      });
    });
    ASSERT_TRUE(thread);
    driver_ = std::move(*thread);
  }

  void feed(const std::string& track, std::int64_t position_ms, std::string audio) {
    ASSERT_EQ(taps_.at(track).try_send({position_ms, std::move(audio)}), handoff::TapSend::sent);
  }

  bool wait_for_put(const std::string& track_and_ordinal) {
    const std::string path = kSegmentPrefix + track_and_ordinal;
    return watch_.wait([&] {
      return std::ranges::any_of(host_->performed, [&](const Performed& p) { return p.request.path == path; });
    });
  }
  MeetingRequest put(const std::string& track_and_ordinal) {
    std::lock_guard lock(watch_.mutex());
    for (const auto& p : host_->performed) {
      if (p.request.path == kSegmentPrefix + track_and_ordinal) return p.request;
    }
    return {};
  }
  bool wait_for_log(const std::string& line) {
    return watch_.wait([&] { return host_->log_count(line) > 0; });
  }
  bool wait_for_status(const std::function<bool(const NearLiveState&)>& match) {
    return watch_.wait([&] { return std::ranges::any_of(statuses_, match); });
  }
  // Waits until the driver has ticked at least twice more, so that a tick saw what was set.
  bool wait_for_ticks() {
    int from = 0;
    {
      std::lock_guard lock(watch_.mutex());
      from = host_->speaker_reads;
    }
    return watch_.wait([&] { return host_->speaker_reads >= from + 2; });
  }
  std::size_t count(std::string_view method) {
    std::lock_guard lock(watch_.mutex());
    return host_->count(method);
  }
  std::size_t log_count(std::string_view line) {
    std::lock_guard lock(watch_.mutex());
    return host_->log_count(line);
  }

  Watch watch_;
  std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>(watch_);
  std::map<std::string, handoff::LiveTapSender> taps_;
  std::shared_ptr<SegmentSender> sender_;
  std::optional<base::NamedThread> driver_;
  std::vector<NearLiveState> statuses_;
  int running_ = 0;
  int refusals_ = 0;
};

bool speaking_is(const NearLiveState& s, const std::vector<std::string>& labels) {
  std::vector<std::string> texts;
  for (const auto& l : s.speaking) texts.push_back(l.text);
  return texts == labels;
}

TEST_F(SegmentSenderTest, SendsFedAudioInOrderAndFinishesAfterStop) {
  create();
  drive();
  // The first warm-up goes at creation, on a request thread.
  ASSERT_TRUE(watch_.wait([&] { return host_->count("POST") == 1; }));
  {
    std::lock_guard lock(watch_.mutex());
    EXPECT_EQ(host_->performed[0].request.path, "/v2/meetings/0e5c7a1b-4c2d-4e8f-9a0b-1c2d3e4f5a6b/segments/warm");
    EXPECT_EQ(host_->performed[0].thread, "meeting-segment");
  }

  feed("mic", 0, voice(1'000));
  // Voice on the microphone of a call shows "You" speaking.
  ASSERT_TRUE(wait_for_status([](const NearLiveState& s) { return speaking_is(s, {"You"}); }));
  feed("mic", 1'000, quiet(3'000));
  feed("system", 0, quiet(1'000));
  ASSERT_TRUE(wait_for_put("mic/segments/0"));
  const auto first = put("mic/segments/0");
  EXPECT_EQ(header(first, "x-segment-transcribe"), "1");
  EXPECT_EQ(header(first, "x-segment-start"), "0");
  EXPECT_EQ(header(first, "x-segment-terms"), R"(["Kubernetes"])");
  EXPECT_EQ(first.body.size(), 3'000u * 32);

  begin_stop(*sender_, {});
  ASSERT_TRUE(driver_->join());
  driver_.reset();
  // What was left at Stop went out too: the rest of the microphone and the system track.
  EXPECT_TRUE(wait_for_put("mic/segments/1"));
  EXPECT_TRUE(wait_for_put("system/segments/0"));
  EXPECT_EQ(header(put("mic/segments/1"), "x-segment-transcribe"), "0");
  EXPECT_EQ(summary_line(*sender_), "3 segments sent, 0 with text, 0 lines");
  EXPECT_EQ(log_count(kMeetingId + " 3 segments sent, 0 with text, 0 lines"), 1u);
  std::lock_guard lock(watch_.mutex());
  ASSERT_FALSE(statuses_.empty());
  EXPECT_TRUE(statuses_.back().speaking.empty());
  EXPECT_FALSE(statuses_.back().note);
  EXPECT_TRUE(statuses_.back().active);
}

TEST_F(SegmentSenderTest, SpeakerLabelsFollowTheTrackKinds) {
  struct Case {
    std::map<std::string, std::uint8_t> kinds;
    std::string track;
    std::string label;
  };
  const Case cases[] = {
      {{{"mic", 0}}, "mic", "Speaker"},  // no call audio
      {{{"mic", 0}, {"system", 1}}, "system", "Others"},
  };
  for (const auto& c : cases) {
    Watch watch;
    auto host = std::make_shared<FakeHost>(watch);
    std::vector<SegmentFeed> feeds;
    auto [tx, rx] = handoff::make_live_tap();
    feeds.push_back({c.track, std::move(rx)});
    auto sender = create_segment_sender(kMeetingId, c.kinds, std::move(feeds), host,
                                        [&](std::string, std::function<void()> body) -> base::Status {
                                          // Inline: these cases need no request threads.
                                          body();
                                          return base::ok();
                                        });
    ASSERT_EQ(tx.try_send({0, voice(1'000)}), handoff::TapSend::sent);
    std::optional<NearLiveState> speaking;
    auto driver = base::NamedThread::spawn("meeting-nearlive", [&] {
      run_segment_sender(sender, [&](const NearLiveState& s) {
        if (!s.speaking.empty()) watch.change([&] { speaking = s; });
      });
    });
    ASSERT_TRUE(driver);
    ASSERT_TRUE(watch.wait([&] { return speaking.has_value(); }));
    cancel_segment_sender(*sender);
    ASSERT_TRUE(driver->join());
    const auto status = *speaking;
    ASSERT_EQ(status.speaking.size(), 1u);
    EXPECT_EQ(status.speaking[0].text, c.label) << c.track;
  }
}

TEST_F(SegmentSenderTest, OfflineNoticeHoldsSegmentsUntilTheNetworkIsBack) {
  host_->online = false;
  host_->segment_answer = [](const MeetingRequest&) {
    return MeetingAnswer{base::Error{"offline", ""}, ""};
  };
  create({{"mic", 0}});
  drive();
  feed("mic", 0, voice(1'000) + quiet(3'000));
  ASSERT_TRUE(wait_for_log("offline; segments wait and go in order when the network is back"));
  ASSERT_TRUE(wait_for_log("mic segment 0 not sent: offline; tries 1"));
  ASSERT_TRUE(wait_for_status([](const NearLiveState& s) {
    return s.note == "Offline. The transcript will finish when you're back online.";
  }));

  host_->segment_answer = [](const MeetingRequest&) {
    return MeetingAnswer{std::nullopt, R"({"text":"back"})"};
  };
  host_->online = true;
  ASSERT_TRUE(wait_for_log("back online; 0 ms of audio to catch up"));
  EXPECT_TRUE(wait_for_status([](const NearLiveState& s) { return !s.note.has_value(); }));
}

TEST_F(SegmentSenderTest, FailedTriesAreLoggedOnTheFirstAndEveryTenth) {
  host_->segment_answer = [](const MeetingRequest&) {
    return MeetingAnswer{base::Error{"timed_out", ""}, ""};
  };
  create({{"mic", 0}});
  drive();
  // A clock that runs fast reaches every retry time after a few readings.
  host_->step = 1;
  feed("mic", 0, quiet(5'000));
  ASSERT_TRUE(watch_.wait([&] { return host_->count("PUT") >= 10; }));
  EXPECT_TRUE(wait_for_log("mic segment 0 not sent: timed_out; tries 10"));
  EXPECT_EQ(log_count("mic segment 0 not sent: timed_out; tries 1"), 1u);
  EXPECT_EQ(log_count("mic segment 0 not sent: timed_out; tries 5"), 0u);
  EXPECT_EQ(log_count("offline; segments wait and go in order when the network is back"), 1u);
}

TEST_F(SegmentSenderTest, TrackTenMinutesBehindIsLoggedOnceAndNotSent) {
  // Requests hang until released, so nothing drains the queue.
  // Shared: request threads may still call in after the test body has returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  host_->segment_answer = [this, release](const MeetingRequest&) {
    watch_.wait([&] { return release->load(); });
    return MeetingAnswer{std::nullopt, "{}"};
  };
  create({{"mic", 0}});
  drive();
  const std::string line = "mic: over 10 minutes waiting to be sent; the track is uploaded after Stop";
  feed("mic", 0, quiet(200'000));
  feed("mic", 200'000, quiet(440'000));
  ASSERT_TRUE(wait_for_log(line));
  feed("mic", 640'000, quiet(640'000));
  ASSERT_TRUE(wait_for_ticks());
  EXPECT_EQ(log_count(line), 1u);
  watch_.change([&] { *release = true; });
}

TEST_F(SegmentSenderTest, WarmUpIsNotDueBeforeTwentySecondsOnTheHostClock) {
  create({{"mic", 0}});
  drive();
  ASSERT_TRUE(watch_.wait([&] { return host_->count("POST") == 1; }));
  host_->seconds = 119.9;
  ASSERT_TRUE(wait_for_ticks());
  EXPECT_EQ(count("POST"), 1u);
  host_->seconds = 120;
  EXPECT_TRUE(watch_.wait([&] { return host_->count("POST") == 2; }));
}

TEST_F(SegmentSenderTest, WithoutCloudTextLiveTextEndsAndNothingIsSent) {
  host_->allowed = false;
  create({{"mic", 0}});
  drive();
  feed("mic", 0, voice(1'000) + quiet(3'000));
  ASSERT_TRUE(wait_for_status([](const NearLiveState& s) {
    return !s.active && s.note == "Text will appear after the meeting" && s.speaking.empty();
  }));
  begin_stop(*sender_, {});
  ASSERT_TRUE(driver_->join());
  driver_.reset();
  EXPECT_EQ(count("PUT"), 0u);
  EXPECT_EQ(count("POST"), 0u);
}

TEST_F(SegmentSenderTest, ServiceEndingLiveTextPausesItAndLogsOnce) {
  host_->warm_answer = MeetingAnswer{base::Error{"meeting_nearlive_disabled", ""}, ""};
  create({{"mic", 0}});
  drive();
  ASSERT_TRUE(wait_for_log("near-live text is off on the service; the transcript follows Stop"));
  ASSERT_TRUE(wait_for_status([](const NearLiveState& s) { return !s.active; }));
  std::lock_guard lock(watch_.mutex());
  EXPECT_EQ(host_->pauses, 1);
}

TEST_F(SegmentSenderTest, SegmentFarBehindTheRecordingIsSentWithoutAskingForText) {
  host_->position = 700'000;
  create({{"mic", 0}});
  drive();
  feed("mic", 0, voice(1'000) + quiet(3'000));
  ASSERT_TRUE(wait_for_put("mic/segments/0"));
  EXPECT_EQ(header(put("mic/segments/0"), "x-segment-transcribe"), "0");
}

TEST_F(SegmentSenderTest, PresetAnswerReplacesSendingUntilTheHostHasNone) {
  host_->presets = {MeetingAnswer{std::nullopt, "{}"}};
  host_->words.clear();
  create({{"mic", 0}});
  drive();
  feed("mic", 0, quiet(15'000));
  // One of the four requests (a warm-up, three segments) took the preset; the others went out.
  ASSERT_TRUE(watch_.wait([&] { return host_->performed.size() == 3; }));
  std::lock_guard lock(watch_.mutex());
  EXPECT_EQ(host_->preset_calls, 2);
  for (const auto& p : host_->performed) EXPECT_FALSE(header(p.request, "x-segment-terms"));  // no vocabulary
}

TEST_F(SegmentSenderTest, RequestThreadThatDoesNotStartIsTriedAgain) {
  refusals_ = 2;  // the first warm-up and the first segment
  create({{"mic", 0}});
  ASSERT_TRUE(wait_for_log("a segment request thread did not start"));
  drive();
  feed("mic", 0, quiet(5'000));
  ASSERT_TRUE(watch_.wait([&] { return host_->log_count("a segment request thread did not start") == 2; }));
  host_->step = 1;  // on to the retry time
  ASSERT_TRUE(wait_for_put("mic/segments/0"));
  begin_stop(*sender_, {});
  EXPECT_TRUE(driver_->join());
  driver_.reset();
}

TEST_F(SegmentSenderTest, CancelledSenderHandsOutNothingAndItsLoopEnds) {
  create({{"mic", 0}});
  EXPECT_EQ(summary_line(*sender_), "0 segments sent, 0 with text, 0 lines");
  drive();
  cancel_segment_sender(*sender_);
  ASSERT_TRUE(driver_->join());
  driver_.reset();
  EXPECT_EQ(taps_.at("mic").try_send({0, quiet(5'000)}), handoff::TapSend::gone);  // the feed is gone
  EXPECT_FALSE(snapshot_status(*sender_).active);
  EXPECT_EQ(count("PUT"), 0u);
  EXPECT_EQ(log_count(kMeetingId + " 0 segments sent, 0 with text, 0 lines"), 1u);
}

TEST(NearliveLine, StampIsMinutesBelowAnHourAndHoursFromOne) {
  struct Case {
    std::int64_t ms;
    const char* stamp;
  };
  for (const auto c : {Case{-5, "0:00"}, Case{59'999, "0:59"}, Case{61'000, "1:01"}, Case{3'599'999, "59:59"},
                       Case{3'600'000, "1:00:00"}, Case{36'061'000, "10:01:01"}}) {
    EXPECT_EQ(line_stamp(c.ms), c.stamp) << c.ms;
  }
}

}  // namespace
}  // namespace zuvo::hub::meetings::segment_sender
