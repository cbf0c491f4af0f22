#include "stt-core/manager/test_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>

namespace zuvo::stt_core::manager::test {

void write_tar(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries, bool gzip) {
  archive* a = archive_write_new();
  if (gzip) {
    archive_write_add_filter_gzip(a);
  } else {
    archive_write_add_filter_bzip2(a);
  }
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) std::abort();
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_mtime(entry, 1'600'000'000, 0);
    if (!e.symlink_to.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.symlink_to.c_str());
      archive_entry_set_perm(entry, 0777);
      archive_entry_set_size(entry, 0);
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    }
    archive_write_header(a, entry);
    if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace zuvo::stt_core::manager::test
