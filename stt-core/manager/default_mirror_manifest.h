#pragma once
// The mirror manifest built into the library (default_mirror_manifest.json), byte for byte.
// The revisions and digests of its pinned files stand in for the published mirror's until it
// is mirrored; see the file. Thread-safe.

#include <string_view>

namespace zuvo::stt_core::manager {

std::string_view default_mirror_manifest_text();

}  // namespace zuvo::stt_core::manager
