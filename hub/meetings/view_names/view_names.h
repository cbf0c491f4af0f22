#pragma once
// Fixed names of the meetings views (transcript flow, detail notices, tabs, status chips and
// lines, processing steps, export entries, speaker attributions, the typed-notes save state).
// Each is written as the JSON string of its name; where a view holds one optionally, the record
// field is a nullable std::optional and an absent value is written as null.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::hub::meetings {

enum class TranscriptFlow : std::uint8_t { live, after_call };
enum class NoticeKind : std::uint8_t { quiet, busy, warn };
enum class NoticeIcon : std::uint8_t { speech, sparkles };
enum class NotesSaveState : std::uint8_t { saving, saved, failed };
enum class NoticeActionKind : std::uint8_t { write, update };
enum class MeetingTabName : std::uint8_t { summary, transcript, mine };
enum class ProcessingKind : std::uint8_t { recording, working, waiting, failed };
// The kind of an export entry, also read back as the `kind` argument of the export commands.
enum class ExportKind : std::uint8_t { notes_markdown, notes_text, markdown, text };
enum class StatusIcon : std::uint8_t { speech, waveform, warning, recording };
enum class StepsKind : std::uint8_t { working, waiting, failed };
enum class SpeakerSource : std::uint8_t { you, call_app, matcher, unknown };

}  // namespace zuvo::hub::meetings

namespace zuvo::base::codec {

template <>
struct EnumTraits<hub::meetings::TranscriptFlow> {
  static constexpr std::array<std::string_view, 2> spellings = {"live", "afterCall"};
};
template <>
struct EnumTraits<hub::meetings::NoticeKind> {
  static constexpr std::array<std::string_view, 3> spellings = {"quiet", "busy", "warn"};
};
template <>
struct EnumTraits<hub::meetings::NoticeIcon> {
  static constexpr std::array<std::string_view, 2> spellings = {"speech", "sparkles"};
};
template <>
struct EnumTraits<hub::meetings::NotesSaveState> {
  static constexpr std::array<std::string_view, 3> spellings = {"saving", "saved", "failed"};
};
template <>
struct EnumTraits<hub::meetings::NoticeActionKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"write", "update"};
};
template <>
struct EnumTraits<hub::meetings::MeetingTabName> {
  static constexpr std::array<std::string_view, 3> spellings = {"summary", "transcript", "mine"};
};
template <>
struct EnumTraits<hub::meetings::ProcessingKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"recording", "working", "waiting", "failed"};
};
template <>
struct EnumTraits<hub::meetings::ExportKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"notesMarkdown", "notesText", "markdown", "text"};
};
template <>
struct EnumTraits<hub::meetings::StatusIcon> {
  static constexpr std::array<std::string_view, 4> spellings = {"speech", "waveform", "warning", "recording"};
};
template <>
struct EnumTraits<hub::meetings::StepsKind> {
  static constexpr std::array<std::string_view, 3> spellings = {"working", "waiting", "failed"};
};
template <>
struct EnumTraits<hub::meetings::SpeakerSource> {
  static constexpr std::array<std::string_view, 4> spellings = {"you", "call_app", "matcher", "unknown"};
};

}  // namespace zuvo::base::codec
