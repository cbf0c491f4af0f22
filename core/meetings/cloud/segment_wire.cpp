#include "core/meetings/cloud/segment_wire.h"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/utf.h"

namespace zuvo::core::meetings::cloud {
namespace {

constexpr std::size_t kMaxTerms = 50;
constexpr std::size_t kMaxTermChars = 64;
constexpr std::size_t kMaxTotalChars = 1200;

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool has_control(std::string_view text) {
  // Decoded so that C1 controls (U+0080..U+009F) count too.
  const auto wide = base::utf8_to_utf16_lossy(text);
  for (const char16_t c : wide) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

std::string terms_json(const std::vector<std::string>& terms) {
  std::string text;
  try {
    text = nlohmann::json(terms).dump();
  } catch (const nlohmann::json::exception&) {
    return "[]";
  }
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '/') out += "\\/";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

std::string segment_path(std::string_view meeting_id, const SegmentJob& segment) {
  return fmt::format("/v2/meetings/{}/tracks/{}/segments/{}", base::ascii_lower(meeting_id), segment.track_id,
                     segment.ordinal);
}

std::string warm_path(std::string_view meeting_id) {
  return fmt::format("/v2/meetings/{}/segments/warm", base::ascii_lower(meeting_id));
}

std::vector<std::string> terms_from_vocabulary(const std::vector<std::string>& words) {
  std::vector<std::string> terms;
  std::set<std::string_view> seen;
  std::size_t total = 0;
  for (const auto& word : words) {
    if (terms.size() == kMaxTerms) break;
    if (!base::is_valid_utf8(word)) continue;
    const std::size_t chars = code_points(word);
    if (chars == 0 || chars > kMaxTermChars || has_control(word) || seen.contains(word)) continue;
    if (total + chars > kMaxTotalChars) break;
    total += chars;
    seen.insert(word);
    terms.push_back(word);
  }
  return terms;
}

std::vector<std::pair<std::string, std::string>> segment_headers(const SegmentJob& segment, bool asks_text,
                                                                 const std::vector<std::string>& terms) {
  std::vector<std::pair<std::string, std::string>> headers{
      {"x-segment-start", std::to_string(segment.start_sample)},
      {"x-segment-sha256", segment.hash},
      {"x-segment-transcribe", asks_text ? "1" : "0"},
  };
  if (!terms.empty()) headers.emplace_back("x-segment-terms", terms_json(terms));
  return headers;
}

MeetingRequest segment_request(std::string_view meeting_id, const SegmentJob& segment, bool asks_text,
                               const std::vector<std::string>& terms) {
  return MeetingRequest{"PUT", segment_path(meeting_id, segment), segment_headers(segment, asks_text, terms),
                        base::ascii_lower(meeting_id), segment.audio, std::nullopt};
}

MeetingRequest warm_request(std::string_view meeting_id) {
  return MeetingRequest{"POST", warm_path(meeting_id), {}, base::ascii_lower(meeting_id), "{}", std::nullopt};
}

}  // namespace zuvo::core::meetings::cloud
