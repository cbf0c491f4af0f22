#pragma once
// The exact text forms of the capture journal's files: compact JSON with members in their fixed
// order, "/" escaped as "\/", integers in decimal and waveform numbers in their shortest
// round-trip form. Pure and thread-safe.

#include <string>
#include <string_view>

#include "core/meetings/recording/journal/capture_records.h"

namespace zuvo::core::meetings::recording::journal {

// A JSON string of `text` (bytes other than the escaped ones are copied as they are).
void append_capture_string(std::string& out, std::string_view text);
// 0 for zero and non-finite values; plain decimals for exponents -4..15 ("1", "0.5"); otherwise
// the mantissa, "e", a sign and at least two exponent digits ("3.0517578125e-05", "1e+16").
void append_waveform_number(std::string& out, double value);

std::string part_text(const Part& part);
// `capture.json` in open (schema version 2) and sealed (schema version 1) form.
std::string checkpoint_head_text(const DiskCheckpoint& head);
std::string sealed_head_text(const Manifest& manifest);
// One line of the metadata log, line feed included; `part` is left out when absent.
std::string metadata_line_text(const MetadataDelta& delta);

}  // namespace zuvo::core::meetings::recording::journal
