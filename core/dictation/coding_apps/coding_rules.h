#pragma once
// The rewrite of a take's text in a coding application: spoken names join
// into the identifiers and file names the editor showed, and spoken file
// references become file tags of its AI chat (or "@" references in a
// terminal). Pure; thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictation/coding_apps/coding_apps.h"

namespace zuvo::core::dictation::coding_apps {

// A plain text run, or a file tag (is_tag): typed as the leader and then the
// query (the whole name when none) for the editor's file list to attach.
struct InsertionSegment {
  bool is_tag = false;
  std::string text{};  // plain text
  std::string name{};  // tag: the file name
  std::optional<std::string> query{};
  char32_t leader = 0;
  friend bool operator==(const InsertionSegment&, const InsertionSegment&) = default;
};

struct CodingRewrite {
  std::vector<InsertionSegment> segments{};
  std::string text{};     // the segments rendered (a tag as leader and name)
  bool changed = false;   // the text differs, or a segment is a tag
};

// Letters and digits lower-cased, everything else dropped. Only ASCII letters
// and digits count as such here.
std::string spoken_key(std::string_view text);
// The spoken keys of a file name ("index.ts": "indexdotts").
std::vector<std::string> file_keys(std::string_view file_name);

std::string join_spoken_names(std::string_view text, const std::vector<std::string>& identifiers,
                              const std::vector<ProbeFile>& files);

std::vector<InsertionSegment> build_file_tags(std::string_view text, const std::vector<ProbeFile>& files,
                                              FocusKind focus, const AppEntry& app);

// The step: nothing changes when `app` is not the probe's application or the
// text exceeds 65536 bytes.
CodingRewrite rewrite_for_coding_app(const AppEntry& app, const CodingProbe& probe, std::string_view text,
                                     bool code_names, bool file_tags);

}  // namespace zuvo::core::dictation::coding_apps
