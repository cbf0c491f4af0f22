#include "desktop/wasapi_input/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "desktop/wasapi_input/mix_format.h"
#include "os/audio/scripted_microphones.h"
#include "testing/audio_samples.h"
#include "testing/temp_home.h"

namespace zuvo::desktop::wasapi_input {
namespace {

using os::AudioCall;
using os::ScriptedMicrophone;

std::vector<std::uint8_t> as_bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

class CaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mics_ = std::make_shared<os::ScriptedMicrophones>();
    samples_ = testing::sine_samples(440, 100, 48000);  // 4800 frames: ten 10 ms packets
    ScriptedMicrophone mic;
    mic.id = "{0.0.1.00000000}.{mic-one}";
    mic.name = "Desk microphone";
    mic.format = os::wave_format_block(1, 48000, 1, 16, false);
    mic.pcm = as_bytes(samples_);
    mic_ = mic;
  }

  void install(ScriptedMicrophone mic) {
    mics_->add(mic);
    mics_->set_default(mic.id);
  }

  std::unique_ptr<CaptureSystem> setup() {
    auto system = wasapi_capture_thread_setup(control_, mics_);
    EXPECT_TRUE(system.has_value()) << system.error().text();
    return system ? std::move(*system) : nullptr;
  }

  // Reads packets until `count` were read or the wait fails.
  CaptureResult<std::vector<CapturePacket>> read(CaptureSystem& system, std::size_t count) {
    std::vector<CapturePacket> packets;
    while (packets.size() < count) {
      auto outcome = system.wait();
      if (!outcome) return std::unexpected(outcome.error());
      for (;;) {
        auto packet = system.next_packet();
        if (!packet) return std::unexpected(packet.error());
        if (!*packet) break;
        packets.push_back(std::move(**packet));
      }
    }
    return packets;
  }

  std::shared_ptr<CaptureControl> control_ = std::make_shared<CaptureControl>();
  std::shared_ptr<os::ScriptedMicrophones> mics_;
  std::vector<std::int16_t> samples_;
  ScriptedMicrophone mic_;
};

TEST_F(CaptureFixture, ReplaysAWavFileWithPositionsAndFlags) {
  testing::TempDir dir;
  const auto wav = dir.path() / "take.wav";
  ASSERT_TRUE(testing::write_wav_file(wav, {48000, 1, samples_}));
  auto mic = os::scripted_microphone_from_wav(wav, mic_.id, mic_.name);
  ASSERT_TRUE(mic.has_value());
  mic->silent_packets = {2};
  mic->discontinuity_packets = {3};
  install(*mic);

  auto system = setup();
  auto prepared = system->prepare({});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
  EXPECT_EQ(prepared->endpoint_id, mic_.id);
  EXPECT_EQ(prepared->mix_format, (MixFormat{48000, 0, 1, 16, 2, SampleKind::i16}));
  ASSERT_TRUE(system->start());
  auto packets = read(*system, 10);
  ASSERT_TRUE(packets.has_value()) << packets.error().text();
  ASSERT_EQ(packets->size(), 10u);

  const auto bytes = as_bytes(samples_);
  for (std::size_t i = 0; i < packets->size(); ++i) {
    const auto& p = (*packets)[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(p.frames, 480u);
    EXPECT_EQ(p.device_position, i * 480);
    EXPECT_EQ(p.counter_position - (*packets)[0].counter_position, i * 100'000);  // 10 ms steps
    EXPECT_TRUE(p.release_status.has_value());
    ASSERT_TRUE(p.data.has_value());
    if (i == 2) {
      EXPECT_EQ(p.flags, kPacketSilent);
      EXPECT_TRUE(p.data->empty());
    } else {
      EXPECT_EQ(p.flags, i == 3 ? kPacketDiscontinuity : 0u);
      EXPECT_TRUE(std::equal(p.data->begin(), p.data->end(), bytes.begin() + static_cast<long>(i * 960)));
    }
  }
  EXPECT_TRUE(system->stop());
  EXPECT_TRUE(system->close());
  EXPECT_EQ(mics_->listener_count(), 0u);
}

struct FailureCase {
  AudioCall call;
  os::AudioCode code;
  std::string text;
};

TEST_F(CaptureFixture, EveryPlatformFailureNamesItsStep) {
  const FailureCase cases[] = {
      {AudioCall::enter_thread, 0x80004005, "wasapi_com_initialize (0x80004005)"},
      {AudioCall::create_enumerator, 0x80040154, "wasapi_create_enumerator (0x80040154)"},
      {AudioCall::create_enumerator, 0, "wasapi_create_enumerator (0x00000000)"},
      {AudioCall::default_device, 0x80004005, "wasapi_default_capture_endpoint (0x80004005)"},
      {AudioCall::device_id, 0x80004005, "wasapi_get_endpoint_id (0x80004005)"},
      {AudioCall::device_id, 0, "wasapi_invalid_null_text"},
      {AudioCall::activate, 0x88890004, "wasapi_activate_client (0x88890004)"},
      {AudioCall::mix_format, 0x88890004, "wasapi_get_mix_format (0x88890004)"},
      {AudioCall::mix_format, 0, "wasapi_invalid_mix_pointer"},
      {AudioCall::initialize, 0x88890008, "wasapi_initialize_shared_event (0x88890008)"},
      {AudioCall::buffer_size, 0x88890001, "wasapi_get_buffer_size (0x88890001)"},
      {AudioCall::set_event, 0x80070006, "wasapi_set_event_handle (0x80070006)"},
      {AudioCall::capture_service, 0x80004002, "wasapi_get_capture_service (0x80004002)"},
      {AudioCall::register_listener, 0x80004005, "wasapi_register_notification (0x80004005)"},
      {AudioCall::start, 0x88890004, "wasapi_start (0x88890004)"},
      {AudioCall::next_packet_size, 0x88890004, "wasapi_get_next_packet_size (0x88890004)"},
      {AudioCall::get_buffer, 0x88890004, "wasapi_get_buffer (0x88890004)"},
  };
  install(mic_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    mics_->clear_failures();
    mics_->fail(c.call, c.code);
    auto made = wasapi_capture_thread_setup(control_, mics_);
    std::optional<CaptureError> error;
    if (!made) {
      error = made.error();
    } else {
      auto& system = **made;
      if (auto p = system.prepare({}); !p) {
        error = p.error();
      } else if (auto s = system.start(); !s) {
        error = s.error();
      } else if (auto w = system.wait(); !w) {
        error = w.error();
      } else if (auto n = system.next_packet(); !n) {
        error = n.error();
      }
      mics_->clear_failures();
      EXPECT_TRUE(system.close());
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), c.text);
  }
}

TEST_F(CaptureFixture, ReleaseFailureTravelsInsideThePacket) {
  install(mic_);
  auto system = setup();
  ASSERT_TRUE(system->prepare({}));
  ASSERT_TRUE(system->start());
  ASSERT_TRUE(system->wait());
  mics_->fail(AudioCall::release_buffer, 0x88890004);
  auto packet = system->next_packet();
  ASSERT_TRUE(packet.has_value() && packet->has_value());
  EXPECT_TRUE((*packet)->data.has_value());
  EXPECT_EQ((*packet)->release_status.error().text(), "wasapi_release_buffer (0x88890004)");
  // The buffer is still held.
  EXPECT_EQ(system->next_packet().error().text(), "wasapi_invalid_buffer_still_owned");
}

TEST_F(CaptureFixture, DeviceLostMidStreamFailsEveryLaterWait) {
  mic_.lost_after_packets = 3;
  install(mic_);
  auto system = setup();
  ASSERT_TRUE(system->prepare({}));
  ASSERT_TRUE(system->start());
  auto packets = read(*system, 10);
  ASSERT_FALSE(packets.has_value());
  EXPECT_EQ(packets.error().text(), "wasapi_get_next_packet_size (0x88890004)");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(system->wait().error().text(), "wasapi_invalid_endpoint_unavailable");
  }
  auto readback = system->readback();
  ASSERT_TRUE(readback.has_value());
  EXPECT_FALSE(readback->has_value());  // no longer active
  EXPECT_TRUE(system->close());
}

TEST_F(CaptureFixture, UnrelatedEndpointChangeIsReportedOnce) {
  install(mic_);
  auto system = setup();
  ASSERT_TRUE(system->prepare({}));
  mics_->add(os::silent_scripted_microphone("{other}", "USB microphone", 10));
  EXPECT_EQ(system->wait(), WaitOutcome::endpoint_changed);
  ASSERT_TRUE(system->start());
  EXPECT_EQ(system->wait(), WaitOutcome::audio_ready);
}

TEST_F(CaptureFixture, WakeFromAnotherThreadComesBeforeAudio) {
  install(mic_);
  auto system = setup();
  ASSERT_TRUE(system->prepare({}));
  ASSERT_TRUE(system->start());  // audio is signalled
  std::thread([control = control_] { control->wake(); }).join();
  EXPECT_EQ(system->wait(), WaitOutcome::woken);
  EXPECT_EQ(system->wait(), WaitOutcome::audio_ready);
}

TEST_F(CaptureFixture, StandingRefusalAnswersTheWait) {
  install(mic_);
  auto system = setup();
  control_->install_wake([] () -> CaptureStatus { return std::unexpected(CaptureError::os("signal_event", 6)); });
  control_->wake();
  EXPECT_EQ(system->wait().error().text(), "wasapi_signal_event (0x00000006)");
  control_->clear_wake();
  EXPECT_FALSE(control_->standing_refusal().has_value());
}

TEST_F(CaptureFixture, SelectedEndpointAndChannel) {
  mic_.format = os::wave_format_block(3, 48000, 2, 32, true, 32, 3);
  mic_.pcm.assign(48000 * 8 / 10, 0);
  install(mic_);
  struct Case {
    std::optional<std::string> id;
    std::optional<std::uint16_t> channel;
    std::string error;  // empty: accepted
  } cases[] = {
      {"{0.0.1.00000000}.{MIC-ONE}", 1, ""},
      {"{0.0.1.00000000}.{mic-one}", 2, "wasapi_invalid_selected_channel"},
      {"{0.0.1.00000000}.{nope}", std::nullopt, "wasapi_selected_endpoint (0x80070490)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto system = setup();
    auto prepared = system->prepare({c.id, c.channel});
    if (c.error.empty()) {
      ASSERT_TRUE(prepared.has_value()) << prepared.error().text();
      EXPECT_EQ(prepared->mix_format, (MixFormat{48000, 3, 2, 32, 8, SampleKind::f32}));
    } else {
      ASSERT_FALSE(prepared.has_value());
      EXPECT_EQ(prepared.error().text(), c.error);
    }
  }
}

TEST_F(CaptureFixture, OperationsBeforePrepareAreClosed) {
  install(mic_);
  auto system = setup();
  EXPECT_TRUE(system->stop());
  EXPECT_EQ(system->start().error(), CaptureError::closed());
  EXPECT_EQ(system->readback().error(), CaptureError::closed());
  EXPECT_EQ(system->next_packet().error(), CaptureError::closed());
  mics_->fail(AudioCall::initialize, 0x88890008);
  EXPECT_FALSE(system->prepare({}));
  EXPECT_EQ(system->next_packet().error(), CaptureError::closed());
}

TEST_F(CaptureFixture, EndpointBufferCapacity) {
  struct Case {
    std::uint32_t frames;
    bool accepted;
  } cases[] = {{262144, true}, {262145, false}, {0, false}};  // 16-bit mono: 2 bytes a frame
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    mic_.buffer_frames = c.frames;
    install(mic_);
    auto system = setup();
    auto prepared = system->prepare({});
    EXPECT_EQ(prepared.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(prepared.error().text(), "wasapi_invalid_endpoint_buffer_capacity");
    }
  }
}

TEST_F(CaptureFixture, OversizedPacketIsRefusedButReleased) {
  mic_.buffer_frames = 400;
  mic_.packet_frames = 401;
  install(mic_);
  auto system = setup();
  ASSERT_TRUE(system->prepare({}));
  ASSERT_TRUE(system->start());
  auto packets = read(*system, 1);
  ASSERT_TRUE(packets.has_value());
  EXPECT_EQ((*packets)[0].data.error().text(), "wasapi_invalid_packet_capacity");
  EXPECT_TRUE((*packets)[0].release_status.has_value());
}

TEST_F(CaptureFixture, RefusedMixFormats) {
  struct Case {
    std::vector<std::uint8_t> block;
    std::string error;
  } cases[] = {
      {os::wave_format_block(1, 48000, 1, 12, false), "wasapi_invalid_encoding"},
      {os::wave_format_block(2, 48000, 1, 16, false), "wasapi_invalid_encoding"},
      {os::wave_format_block(3, 48000, 1, 32, true, 24), "wasapi_invalid_float_valid_bits"},
      {os::wave_format_block(1, 4000, 1, 16, false), "wasapi_invalid_mix_format"},
      {os::wave_format_block(1, 48000, 65, 16, false), "wasapi_invalid_mix_format"},
      {std::vector<std::uint8_t>(17, 0), "wasapi_invalid_mix_format_size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    mic_.format = c.block;
    install(mic_);
    auto system = setup();
    EXPECT_EQ(system->prepare({}).error().text(), c.error);
  }
}

TEST(MixFormatReader, ChecksInTheGivenOrder) {
  auto broken_guid = os::wave_format_block(1, 48000, 2, 16, true);
  broken_guid[39] ^= 0xff;
  auto short_ext = os::wave_format_block(1, 48000, 2, 16, true);
  short_ext[16] = 10;  // cbSize 10 is too small for the extensible fields
  auto truncated = os::wave_format_block(1, 48000, 2, 16, true);
  truncated.pop_back();
  auto rate_lie = os::wave_format_block(1, 48000, 2, 16, false);
  rate_lie[8] ^= 1;
  const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
      {broken_guid, "subformat"}, {short_ext, "extensible_size"},
      {truncated, "format_extension"}, {rate_lie, "byte_rate"},
  };
  for (const auto& [block, step] : cases) {
    EXPECT_EQ(read_mix_format(block).error(), CaptureError::invalid(step));
  }
  EXPECT_EQ(read_mix_format(os::wave_format_block(1, 44100, 2, 24, true, 20, 3)),
            (MixFormat{44100, 3, 2, 20, 6, SampleKind::i24}));
}

TEST(MixFormatReader, RequestedBufferDuration) {
  EXPECT_EQ(requested_buffer_duration({48000, 0, 2, 32, 8, SampleKind::f32}), 10'000'000u);
  EXPECT_EQ(requested_buffer_duration({48000, 0, 8, 32, 32, SampleKind::f32}), 2'730'625u);
}

TEST(CaptureErrorText, TextForms) {
  EXPECT_EQ(CaptureError::os("start", 0x88890004).text(), "wasapi_start (0x88890004)");
  EXPECT_EQ(CaptureError::os("wait", 6).text(), "wasapi_wait (0x00000006)");
  EXPECT_EQ(CaptureError::invalid("mix_format").text(), "wasapi_invalid_mix_format");
  EXPECT_EQ(CaptureError::busy().text(), "wasapi_busy");
  EXPECT_EQ(CaptureError::closed().text(), "wasapi_closed");
  EXPECT_EQ(CaptureError::unconfirmed_timeout().text(), "wasapi_unconfirmed_timeout");
  EXPECT_EQ(CaptureError::admission_closed().text(), "wasapi_admission_closed");
}

}  // namespace
}  // namespace zuvo::desktop::wasapi_input
