#pragma once
// Test support: writes small tar archives with libarchive's writer.

#include <filesystem>
#include <string>
#include <vector>

namespace zuvo::stt_core::manager::test {

struct ArchiveEntry {
  std::string name;
  std::string content{};       // file bytes
  std::string symlink_to{};    // a symbolic link when set
};

// `path` ending in .tar.gz/.tgz writes gzip, otherwise bzip2.
void write_tar(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
               bool gzip);

}  // namespace zuvo::stt_core::manager::test
