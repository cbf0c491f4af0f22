#pragma once
// Small JSON pieces shared by the owners of meeting records: the piece settings member of a cloud
// piece identity record, one transcript entry of a meeting summary, and JSON arrays of records
// (all elements or nothing). Pure and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"

namespace zuvo::core::meetings::recording::journal {

struct PieceSettings {
  std::int64_t piece_ms = 0;
  std::int64_t overlap_ms = 0;
};

// Appends "settings":{"pieceMs":N,"overlapMs":M}, preceded by a comma when `after_member`.
void write_piece_settings_entry(std::string& out, const PieceSettings& settings, bool after_member);

// {"speaker":…,"start":…,"text":…}; a `start` that is not finite is null.
nlohmann::json transcript_entry_value(std::string_view speaker, std::string_view text, double start);

// One still image of a meeting, as the meeting record lists them.
struct Segment {
  std::string file;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const Segment&, const Segment&) = default;

  static constexpr std::string_view record_name = "Segment";
  static constexpr auto unknown_keys = base::codec::UnknownKeys::ignored;
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      base::codec::field<&Segment::file>("file"), base::codec::field<&Segment::start_ms>("start_ms"),
      base::codec::field<&Segment::end_ms>("end_ms"), base::codec::field<&Segment::width>("width"),
      base::codec::field<&Segment::height>("height")};
};

// A JSON array of records of type T, read in order; the first element that fails fails the list.
template <class T>
base::codec::CodecResult<std::vector<T>> read_record_list(std::string_view text) {
  return base::codec::read_json_text<std::vector<T>>(text);
}

}  // namespace zuvo::core::meetings::recording::journal
