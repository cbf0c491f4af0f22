#include "core/meetings/recording/journal/meeting_record_json.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace zuvo::core::meetings::recording::journal {
namespace {

void append_int(std::string& out, std::int64_t value) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

}  // namespace

void write_piece_settings_entry(std::string& out, const PieceSettings& settings, bool after_member) {
  if (after_member) out += ',';
  out += "\"settings\":{\"pieceMs\":";
  append_int(out, settings.piece_ms);
  out += ",\"overlapMs\":";
  append_int(out, settings.overlap_ms);
  out += '}';
}

nlohmann::json transcript_entry_value(std::string_view speaker, std::string_view text, double start) {
  nlohmann::json entry = nlohmann::json::object();
  entry["speaker"] = std::string(speaker);
  entry["start"] = std::isfinite(start) ? nlohmann::json(start) : nlohmann::json(nullptr);
  entry["text"] = std::string(text);
  return entry;
}

}  // namespace zuvo::core::meetings::recording::journal
