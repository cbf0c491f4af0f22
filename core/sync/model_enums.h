#pragma once
// Enumerations of the sync model's operation, asset and adoption records, with their JSON
// spellings in variant order. The unit ones read and write by the record codec's enumeration
// rule; `LocalDestination` carries a record and is read only in its object form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/codec/codec.h"

namespace zuvo::core::sync {

enum class MutationKind : std::uint8_t { create, update, reset_field, delete_, restore, noop };
enum class TransferKind : std::uint8_t { upload, download, link };
enum class TransferPhase : std::uint8_t { staging, ready, uploading, complete, tombstoned, cleaned };
enum class SourceKind : std::uint8_t {
  accepted_dictation,
  accepted_meeting,
  recording,
  paid_notes_input,
  paid_notes_result,
  retained_legacy,
};
enum class TransportMode : std::uint8_t { enabled, opted_out, detached_restore };

// Where a local record is bound for: {"pending_upload": {...}} or {"mac_only": {...}}, the
// record as an object (members in any order) or as the array [environment, account].
struct LocalDestination {
  enum class Kind : std::uint8_t { pending_upload, mac_only };
  Kind kind = Kind::pending_upload;
  std::string environment;
  std::string account;
  friend bool operator==(const LocalDestination&, const LocalDestination&) = default;
};

bool local_destination_read(base::codec::JsonReader& r, LocalDestination& out);
bool local_destination_from_value(const base::codec::BodyValue& v, LocalDestination& out,
                                  base::codec::ValueCtx& ctx);
void local_destination_write(base::codec::JsonWriter& w, const LocalDestination& v);

}  // namespace zuvo::core::sync

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::sync::MutationKind> {
  static constexpr std::array<std::string_view, 6> spellings = {"create",  "update",  "reset_field",
                                                                "delete", "restore", "noop"};
};
template <>
struct EnumTraits<core::sync::TransferKind> {
  static constexpr std::array<std::string_view, 3> spellings = {"upload", "download", "link"};
};
template <>
struct EnumTraits<core::sync::TransferPhase> {
  static constexpr std::array<std::string_view, 6> spellings = {"staging",  "ready",      "uploading",
                                                                "complete", "tombstoned", "cleaned"};
};
template <>
struct EnumTraits<core::sync::SourceKind> {
  static constexpr std::array<std::string_view, 6> spellings = {
      "accepted_dictation", "accepted_meeting",  "recording",
      "paid_notes_input",   "paid_notes_result", "retained_legacy"};
};
template <>
struct EnumTraits<core::sync::TransportMode> {
  static constexpr std::array<std::string_view, 3> spellings = {"enabled", "opted_out", "detached_restore"};
};
template <>
struct EnumTraits<core::sync::LocalDestination::Kind> {
  static constexpr std::array<std::string_view, 2> spellings = {"pending_upload", "mac_only"};
};

template <>
struct Codec<core::sync::LocalDestination> {
  static bool read(JsonReader& r, core::sync::LocalDestination& v) { return core::sync::local_destination_read(r, v); }
  static bool read_value(const BodyValue& b, core::sync::LocalDestination& v, ValueCtx& c) {
    return core::sync::local_destination_from_value(b, v, c);
  }
  static void write(JsonWriter& w, const core::sync::LocalDestination& v) { core::sync::local_destination_write(w, v); }
};

}  // namespace zuvo::base::codec
