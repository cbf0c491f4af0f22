#include "core/meetings/cloud/segment_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <openssl/evp.h>

#include "base/digest.h"

namespace zuvo::core::meetings::cloud {
namespace {

constexpr std::int64_t kFrameMs = 20;
constexpr std::int64_t kFrameSamples = kFrameMs * kSamplesPerMs;
constexpr std::size_t kFrameBytes = kFrameSamples * 2;

struct Frame {
  double level = 0;
  bool voiced = false;
};

double frame_level(const char* bytes) {
  double sum = 0;
  for (std::int64_t i = 0; i < kFrameSamples; ++i) {
    std::int16_t s;
    // Little-endian on every target we build for; memcpy keeps the read aligned-safe.
    std::memcpy(&s, bytes + i * 2, 2);
    const double v = static_cast<double>(s) / 32768.0;
    sum += v * v;
  }
  return std::sqrt(sum / kFrameSamples);
}

std::string hex(const unsigned char* bytes, unsigned len) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned i = 0; i < len; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

SegmenterParams SegmenterParams::for_track(std::string_view track_id) {
  return SegmenterParams{500, 0, 3000, 5000, 200, 8000, 2000, 300, 150, 1000,
                         0.012, 0.008, track_id == "system" ? 0.003 : 0.0};
}

struct TrackSegmenter::Impl {
  std::string track_id;
  SegmenterParams params;

  std::vector<SegmentAnchor> anchors;  // track anchors still needed by the open stretch
  std::int64_t total_samples = 0;
  std::optional<char> carry;

  std::string open_audio;
  std::int64_t open_start = 0;
  std::vector<Frame> frames;  // analysed frames of the open stretch
  std::int64_t voiced_frames = 0;
  double peak = 0;

  bool voice_on = false;
  std::int64_t loud_run = 0;
  std::int64_t quiet_run = 0;

  std::vector<std::int64_t> hints;  // sample positions
  std::uint64_t next_ordinal = 0;
  std::int64_t covered = 0;
  bool complete = true;
  bool finished = false;
  TrackResult last_result;

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash{EVP_MD_CTX_new(), &EVP_MD_CTX_free};

  Impl(std::string id, SegmenterParams p) : track_id(std::move(id)), params(p) {
    EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr);
  }

  std::int64_t to_timeline(std::int64_t sample) const {
    if (anchors.empty()) return sample / kSamplesPerMs;
    const SegmentAnchor* at = &anchors.front();
    for (const auto& a : anchors) {
      if (a.sample > sample) break;
      at = &a;
    }
    return at->timeline_ms + (sample - at->sample) / kSamplesPerMs;
  }

  std::int64_t to_sample(std::int64_t timeline_ms) const {
    if (anchors.empty()) return timeline_ms * kSamplesPerMs;
    const SegmentAnchor* at = &anchors.front();
    for (const auto& a : anchors) {
      if (a.timeline_ms > timeline_ms) break;
      at = &a;
    }
    return at->sample + (timeline_ms - at->timeline_ms) * kSamplesPerMs;
  }

  void recount() {
    voiced_frames = 0;
    peak = 0;
    for (const auto& f : frames) {
      voiced_frames += f.voiced ? 1 : 0;
      peak = std::max(peak, f.level);
    }
  }

  // Cuts the first `samples` of the open stretch into the next segment.
  SegmentJob cut(std::int64_t samples, bool wants_text) {
    SegmentJob job;
    job.track_id = track_id;
    job.ordinal = next_ordinal++;
    job.start_sample = open_start;
    job.sample_count = samples;
    job.anchors.push_back({open_start, to_timeline(open_start)});
    const std::int64_t end = open_start + samples;
    for (const auto& a : anchors) {
      if (a.sample > open_start && a.sample < end) job.anchors.push_back(a);
    }
    job.audio = open_audio.substr(0, static_cast<std::size_t>(samples) * 2);
    job.hash = base::sha256_hex(job.audio);
    job.wants_text = wants_text;

    open_audio.erase(0, job.audio.size());
    open_start = end;
    covered += samples;
    std::erase_if(hints, [&](std::int64_t h) { return h <= open_start; });
    // Keep the last anchor at or before the new start; the ones before it are done.
    auto keep = anchors.begin();
    for (auto it = anchors.begin(); it != anchors.end() && it->sample <= open_start; ++it) keep = it;
    anchors.erase(anchors.begin(), keep);
    return job;
  }

  bool text_in(std::int64_t voiced, double loudest) const {
    return voiced > 0 || (params.quiet_text_level > 0 && loudest >= params.quiet_text_level);
  }

  SegmentJob cut_frames(std::size_t count) {
    std::int64_t voiced = 0;
    double loudest = 0;
    for (std::size_t i = 0; i < count; ++i) {
      voiced += frames[i].voiced ? 1 : 0;
      loudest = std::max(loudest, frames[i].level);
    }
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count));
    recount();
    return cut(static_cast<std::int64_t>(count) * kFrameSamples, text_in(voiced, loudest));
  }

  void analyse_frame(const char* bytes, std::vector<SegmentJob>& out) {
    const double level = frame_level(bytes);
    const bool loud = level >= params.voice_start_level;
    const bool quiet = level < params.voice_end_level;
    loud_run = loud ? loud_run + 1 : 0;
    quiet_run = quiet ? quiet_run + 1 : 0;
    frames.push_back({level, false});
    if (!voice_on && loud_run * kFrameMs >= params.voice_start_ms) {
      voice_on = true;
      // The loud frames that started the voice belong to it.
      const auto back = std::min<std::size_t>(static_cast<std::size_t>(loud_run), frames.size());
      for (std::size_t i = frames.size() - back; i < frames.size(); ++i) frames[i].voiced = true;
    } else if (voice_on && quiet_run * kFrameMs >= params.voice_end_ms) {
      voice_on = false;
    }
    if (voice_on) frames.back().voiced = true;
    recount();
    decide_cut(out);
  }

  void decide_cut(std::vector<SegmentJob>& out) {
    const auto n = static_cast<std::int64_t>(frames.size());
    const std::int64_t len_ms = n * kFrameMs;
    const std::int64_t pause_frames = std::min(quiet_run, n);
    const std::int64_t pause_ms = pause_frames * kFrameMs;
    const std::int64_t lead = std::min(params.lead_in_ms / kFrameMs, pause_frames);
    const auto at_pause = [&]() -> std::int64_t {
      const std::int64_t at = n - lead;
      return at * kFrameMs >= params.min_segment_ms ? at : 0;
    };

    std::int64_t at = 0;
    if (len_ms >= params.max_segment_ms) {
      at = n;
    } else if (voiced_frames > 0 && pause_ms >= params.long_pause_ms && len_ms >= params.min_segment_ms) {
      at = at_pause();
    } else if (voiced_frames > 0 && pause_ms >= params.pause_ms && len_ms >= params.pause_cut_ms) {
      at = at_pause();
    } else if (voiced_frames == 0 && len_ms >= params.silence_cut_ms) {
      at = n;
    }
    if (at == 0) {
      for (const std::int64_t h : hints) {
        const std::int64_t f = (h - open_start) / kFrameSamples;
        if (f > n) continue;
        if (f * kFrameMs >= params.hint_min_ms && f * kFrameMs >= params.min_segment_ms) {
          at = f;
          break;
        }
      }
    }
    if (at > 0) out.push_back(cut_frames(static_cast<std::size_t>(at)));
  }
};

TrackSegmenter::TrackSegmenter(std::string track_id)
    : TrackSegmenter(track_id, SegmenterParams::for_track(track_id)) {}

TrackSegmenter::TrackSegmenter(std::string track_id, SegmenterParams params)
    : impl_(std::make_unique<Impl>(std::move(track_id), params)) {}

TrackSegmenter::~TrackSegmenter() = default;
TrackSegmenter::TrackSegmenter(TrackSegmenter&&) noexcept = default;
TrackSegmenter& TrackSegmenter::operator=(TrackSegmenter&&) noexcept = default;

const std::string& TrackSegmenter::track_id() const { return impl_->track_id; }

SegmenterFeed TrackSegmenter::feed(std::int64_t position_ms, std::string_view pcm) {
  auto& s = *impl_;
  SegmenterFeed result;
  if (s.finished || pcm.empty()) return result;
  EVP_DigestUpdate(s.hash.get(), pcm.data(), pcm.size());

  std::string bytes;
  bytes.reserve(pcm.size() + 1);
  if (s.carry) bytes.push_back(*s.carry);
  bytes.append(pcm);
  s.carry.reset();
  if (bytes.size() % 2 != 0) {
    s.carry = bytes.back();
    bytes.pop_back();
  }
  if (bytes.empty()) return result;

  // A position that does not follow on from the audio before it (a capture gap, a clock step)
  // starts a new anchor.
  const std::int64_t start_ms = position_ms;
  if (s.anchors.empty() || s.to_timeline(s.total_samples) != start_ms) {
    if (!s.anchors.empty() && s.anchors.back().sample == s.total_samples) {
      s.anchors.back().timeline_ms = start_ms;
    } else {
      s.anchors.push_back({s.total_samples, start_ms});
    }
  }

  const bool voice_before = s.voice_on;
  const std::size_t analysed_before = s.frames.size() * kFrameBytes;
  s.open_audio.append(bytes);
  s.total_samples += static_cast<std::int64_t>(bytes.size() / 2);
  // Frames not yet analysed start after the analysed ones; cuts may move the stretch's start.
  std::size_t offset = analysed_before;
  while (s.open_audio.size() >= offset + kFrameBytes) {
    const std::size_t before = s.open_audio.size();
    s.analyse_frame(s.open_audio.data() + offset, result.segments);
    const std::size_t removed = before - s.open_audio.size();
    offset = offset + kFrameBytes - removed;
  }
  if (s.voice_on != voice_before) result.voice = s.voice_on ? VoiceChange::started : VoiceChange::ended;
  return result;
}

void TrackSegmenter::add_cut_hint(std::int64_t timeline_ms) {
  auto& s = *impl_;
  const std::int64_t sample = s.to_sample(timeline_ms);
  if (sample >= s.open_start) s.hints.push_back(sample);
}

void TrackSegmenter::mark_incomplete() { impl_->complete = false; }

TrackSegmenter::Finished TrackSegmenter::finish() {
  auto& s = *impl_;
  Finished out;
  if (s.finished) {
    out.result = s.last_result;
    return out;
  }
  s.finished = true;
  if (!s.open_audio.empty()) {
    const auto samples = static_cast<std::int64_t>(s.open_audio.size() / 2);
    const bool text = s.text_in(s.voiced_frames, s.peak);
    s.frames.clear();
    out.segments.push_back(s.cut(samples, text));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(s.hash.get(), digest, &len);
  s.last_result = TrackResult{s.complete, s.next_ordinal, s.covered, hex(digest, len), std::nullopt};
  out.result = s.last_result;
  return out;
}

SegmenterProgress TrackSegmenter::progress() const {
  const auto& s = *impl_;
  const std::int64_t start_ms = s.to_timeline(s.open_start);
  return SegmenterProgress{start_ms, start_ms, s.next_ordinal, !s.open_audio.empty()};
}

}  // namespace zuvo::core::meetings::cloud
