#include "stt-core/manager/manifest.h"

#include <functional>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/codec/json_writer.h"

namespace zuvo::stt_core::manager {
namespace {

using Json = nlohmann::json;
using Unexpected = std::unexpected<std::string>;

std::string json_quoted(std::string_view text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string float_text(double v) {
  auto text = fmt::format("{}", v);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// How a reader names the JSON value it met.
std::string found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case Json::value_t::string: return "string " + json_quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

std::string invalid_type(const Json& v, std::string_view what) {
  return fmt::format("invalid type: {}, expected {}", found(v), what);
}

// One field of a record: its key, whether it is required, and how its value is read.
struct Field {
  const char* key;
  bool required;
  std::function<std::optional<std::string>(const Json&)> read;  // error text or nothing
};

// Reads a record in object or array form by its field table.
std::optional<std::string> read_record(const Json& v, std::string_view name, const std::vector<Field>& fields) {
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (key != fields[i].key) continue;
        if (auto error = fields[i].read(value)) return error;
        seen[i] = true;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) return fmt::format("missing field `{}`", fields[i].key);
    }
    return std::nullopt;
  }
  if (v.is_array()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= v.size()) {
        if (!fields[i].required) continue;
        return fmt::format("invalid length {}, expected struct {} with {} elements", i, name, fields.size());
      }
      if (auto error = fields[i].read(v[i])) return error;
    }
    if (v.size() > fields.size()) return fmt::format("invalid length {}, expected fewer elements in array", v.size());
    return std::nullopt;
  }
  return invalid_type(v, fmt::format("struct {}", name));
}

Field string_field(const char* key, std::string& out) {
  return {key, true, [&out](const Json& v) -> std::optional<std::string> {
            if (!v.is_string()) return invalid_type(v, "a string");
            out = v.get<std::string>();
            return std::nullopt;
          }};
}

Field optional_string_field(const char* key, std::optional<std::string>& out) {
  return {key, false, [&out](const Json& v) -> std::optional<std::string> {
            if (v.is_null()) {
              out.reset();
            } else if (v.is_string()) {
              out = v.get<std::string>();
            } else {
              return invalid_type(v, "a string");
            }
            return std::nullopt;
          }};
}

Field bool_field(const char* key, bool& out) {
  return {key, false, [&out](const Json& v) -> std::optional<std::string> {
            if (!v.is_boolean()) return invalid_type(v, "a boolean");
            out = v.get<bool>();
            return std::nullopt;
          }};
}

template <class T, class Reader>
Field list_field(const char* key, std::vector<T>& out, Reader read_item) {
  return {key, true, [&out, read_item](const Json& v) -> std::optional<std::string> {
            if (!v.is_array()) return invalid_type(v, "a sequence");
            out.clear();
            for (const auto& item : v) {
              auto read = read_item(item);
              if (!read) return read.error();
              out.push_back(std::move(*read));
            }
            return std::nullopt;
          }};
}

ReadResult<ManifestFile> read_file(const Json& v) {
  ManifestFile f;
  if (auto e = read_record(v, "ManifestFile", {string_field("url", f.url), optional_string_field("sha256", f.sha256),
                                               optional_string_field("dest", f.dest), bool_field("extract", f.extract)})) {
    return Unexpected(*e);
  }
  return f;
}

ReadResult<AuxEntry> read_aux(const Json& v) {
  AuxEntry a;
  if (auto e = read_record(v, "AuxEntry", {string_field("url", a.url), optional_string_field("sha256", a.sha256),
                                           bool_field("extract", a.extract), optional_string_field("notes", a.notes)})) {
    return Unexpected(*e);
  }
  return a;
}

ReadResult<ManifestEntry> read_entry(const Json& v) {
  ManifestEntry m;
  if (auto e = read_record(v, "ManifestEntry",
                           {string_field("modelId", m.model_id), string_field("platform", m.platform),
                            optional_string_field("engineId", m.engine_id), list_field("files", m.files, read_file),
                            optional_string_field("notes", m.notes)})) {
    return Unexpected(*e);
  }
  return m;
}

ReadResult<InstalledFile> read_installed_file(const Json& v) {
  InstalledFile f;
  if (auto e = read_record(v, "InstalledFile", {string_field("name", f.name), string_field("sha256", f.sha256)})) {
    return Unexpected(*e);
  }
  return f;
}

Field auxiliary_field(std::map<std::string, AuxEntry>& out) {
  return {"auxiliary", false, [&out](const Json& v) -> std::optional<std::string> {
            if (!v.is_object()) return invalid_type(v, "a map");
            out.clear();
            for (const auto& [name, value] : v.items()) {
              if (!name.empty() && name.front() == '$') continue;
              auto aux = read_aux(value);
              if (!aux) return aux.error();
              out.emplace(name, std::move(*aux));
            }
            return std::nullopt;
          }};
}

Field unix_seconds_field(std::uint64_t& out) {
  return {"installedAtUnix", true, [&out](const Json& v) -> std::optional<std::string> {
            if (v.is_number_unsigned()) {
              out = v.get<std::uint64_t>();
            } else if (v.is_number_integer()) {
              return fmt::format("invalid value: integer `{}`, expected u64", v.get<std::int64_t>());
            } else {
              return invalid_type(v, "u64");
            }
            return std::nullopt;
          }};
}

// Parses a whole document; syntax faults carry the reader's line and column.
ReadResult<Json> parse_document(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    std::string_view what(e.what());
    if (const auto pos = what.find(": "); pos != std::string_view::npos) what.remove_prefix(pos + 2);
    return Unexpected(fmt::format("{} at line {} column {}", what, line, column));
  }
}

void write_string(std::string& out, std::string_view text) { base::codec::append_json_string(out, text); }

}  // namespace

ReadResult<MirrorManifest> read_mirror_manifest(const nlohmann::json& value) {
  MirrorManifest m;
  if (auto e = read_record(value, "MirrorManifest", {list_field("entries", m.entries, read_entry), auxiliary_field(m.auxiliary)})) {
    return Unexpected(*e);
  }
  return m;
}

ReadResult<MirrorManifest> read_mirror_manifest_text(std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return Unexpected(doc.error());
  return read_mirror_manifest(*doc);
}

ReadResult<InstallMarker> read_install_marker_text(std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return Unexpected(doc.error());
  InstallMarker m;
  if (auto e = read_record(*doc, "InstallMarker",
                           {string_field("modelId", m.model_id), string_field("platform", m.platform),
                            list_field("files", m.files, read_installed_file), unix_seconds_field(m.installed_at_unix)})) {
    return Unexpected(*e);
  }
  return m;
}

std::string write_install_marker_text(const InstallMarker& marker) {
  std::string out = "{\n  \"modelId\": ";
  write_string(out, marker.model_id);
  out += ",\n  \"platform\": ";
  write_string(out, marker.platform);
  out += ",\n  \"files\": ";
  if (marker.files.empty()) {
    out += "[]";
  } else {
    out += "[";
    for (std::size_t i = 0; i < marker.files.size(); ++i) {
      out += i == 0 ? "\n    {\n      \"name\": " : ",\n    {\n      \"name\": ";
      write_string(out, marker.files[i].name);
      out += ",\n      \"sha256\": ";
      write_string(out, marker.files[i].sha256);
      out += "\n    }";
    }
    out += "\n  ]";
  }
  out += fmt::format(",\n  \"installedAtUnix\": {}\n}}", marker.installed_at_unix);
  return out;
}

}  // namespace zuvo::stt_core::manager
