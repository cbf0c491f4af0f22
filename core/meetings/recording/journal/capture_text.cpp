#include "core/meetings/recording/journal/capture_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/codec/json_writer.h"

namespace zuvo::core::meetings::recording::journal {
namespace {

void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void append_waveform(std::string& out, const double* first, const double* last) {
  out += '[';
  for (const double* v = first; v != last; ++v) {
    if (v != first) out += ',';
    append_waveform_number(out, *v);
  }
  out += ']';
}

void append_part(std::string& out, const Part& part) {
  out += '{';
  append_key(out, "sequence");
  append_int(out, part.sequence);
  out += ',';
  append_key(out, "sourceStartFrame");
  append_int(out, part.source_start_frame);
  out += ',';
  append_key(out, "frameCount");
  append_int(out, part.frame_count);
  out += ',';
  append_key(out, "meetingOffsetMs");
  append_int(out, part.meeting_offset_ms);
  out += ',';
  append_key(out, "relativePath");
  append_capture_string(out, part.relative_path);
  out += ',';
  append_key(out, "byteCount");
  append_int(out, part.byte_count);
  out += ',';
  append_key(out, "sha256");
  append_capture_string(out, part.sha256);
  out += ',';
  append_key(out, "upload");
  append_capture_string(
      out, base::codec::EnumTraits<PartUploadState>::spellings[static_cast<std::size_t>(part.upload)]);
  out += '}';
}

}  // namespace

void append_capture_string(std::string& out, std::string_view text) {
  base::codec::append_json_string(out, text, /*escape_slash=*/true);
}

void append_waveform_number(std::string& out, double value) {
  if (value == 0 || !std::isfinite(value)) {
    out += '0';
    return;
  }
  char buf[64];
  const auto sci_end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  const std::string_view sci(buf, static_cast<std::size_t>(sci_end - buf));
  const int exponent = std::atoi(std::string(sci.substr(sci.find('e') + 1)).c_str());
  if (exponent >= -4 && exponent <= 15) {
    char plain[64];
    const auto end = std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed).ptr;
    out.append(plain, end);
  } else {
    out += sci;
  }
}

std::string part_text(const Part& part) {
  std::string out;
  append_part(out, part);
  return out;
}

std::string checkpoint_head_text(const DiskCheckpoint& head) {
  std::string out = "{";
  append_key(out, "schemaVersion");
  append_int(out, head.schema_version);
  out += ',';
  append_key(out, "trackID");
  append_capture_string(out, head.track_id);
  out += ',';
  append_key(out, "sealed");
  out += head.sealed ? "true" : "false";
  out += ',';
  append_key(out, "metadataBytes");
  append_int(out, head.metadata_bytes);
  out += ',';
  append_key(out, "metadataSHA256");
  append_capture_string(out, head.metadata_sha256);
  out += '}';
  return out;
}

std::string sealed_head_text(const Manifest& manifest) {
  std::string out = "{";
  append_key(out, "schemaVersion");
  append_int(out, manifest.schema_version);
  out += ',';
  append_key(out, "trackID");
  append_capture_string(out, manifest.track_id);
  out += ',';
  append_key(out, "sealed");
  out += manifest.sealed ? "true" : "false";
  out += ',';
  append_key(out, "parts");
  out += '[';
  for (std::size_t i = 0; i < manifest.parts.size(); ++i) {
    if (i != 0) out += ',';
    append_part(out, manifest.parts[i]);
  }
  out += "],";
  append_key(out, "waveform");
  append_waveform(out, manifest.waveform.data(), manifest.waveform.data() + manifest.waveform.size());
  out += '}';
  return out;
}

std::string metadata_line_text(const MetadataDelta& delta) {
  std::string out = "{";
  if (delta.part) {
    append_key(out, "part");
    append_part(out, *delta.part);
    out += ',';
  }
  append_key(out, "waveform");
  append_waveform(out, delta.waveform.data(), delta.waveform.data() + delta.waveform.size());
  out += "}\n";
  return out;
}

}  // namespace zuvo::core::meetings::recording::journal
