#include "stt-core/manager/unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/utf.h"

namespace zuvo::stt_core::manager {
namespace {

enum class Compression { bzip2, gzip };

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::optional<Compression> compression_of(std::string name) {
  while (name.ends_with(".part")) name.resize(name.size() - 5);
  name = base::ascii_lower(name);
  if (name.ends_with(".tar.bz2") || name.ends_with(".tbz2")) return Compression::bzip2;
  if (name.ends_with(".tar.gz") || name.ends_with(".tgz")) return Compression::gzip;
  return std::nullopt;
}

// True when `name` stays below its folder: relative, and no ".." climbs above it.
bool stays_inside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  int depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const auto part = name.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

// A symbolic link's target, read from the folder the link sits in.
bool link_stays_inside(std::string_view entry, std::string_view link_target) {
  if (link_target.empty() || link_target.front() == '/') return false;
  const auto slash = entry.rfind('/');
  const std::string from = slash == std::string_view::npos ? "" : std::string(entry.substr(0, slash + 1));
  return stays_inside(from + std::string(link_target));
}

std::string archive_text(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : fallback;
}

}  // namespace

InstallResult<void> unpack_archive(const std::filesystem::path& archive_path,
                                   const std::filesystem::path& target) {
  const std::string path_text = base::repair_utf8(archive_path.string());
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(archive_path.c_str(), "rb"));
  if (!file) return std::unexpected(InstallError::io(std::generic_category().message(errno)));
  const auto compression = compression_of(path_text);
  if (!compression) return std::unexpected(InstallError::archive(path_text, "unsupported archive format"));

  std::unique_ptr<archive, ReadFree> reader(archive_read_new());
  std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
  if (!reader || !writer) return std::unexpected(InstallError::archive(path_text, "out of memory"));
  if (*compression == Compression::bzip2) {
    archive_read_support_filter_bzip2(reader.get());
  } else {
    archive_read_support_filter_gzip(reader.get());
  }
  archive_read_support_format_tar(reader.get());
  // Our own name checks refuse absolute names before each entry is rooted in the target
  // (which makes every written path absolute, so NOABSOLUTEPATHS cannot be used); these flags
  // still refuse ".." and writing through a symbolic link.
  archive_write_disk_set_options(
      writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_UNLINK |
                        ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  const auto fail = [&](archive* a, const char* fallback) {
    return std::unexpected(InstallError::archive(path_text, archive_text(a, fallback)));
  };
  if (archive_read_open_FILE(reader.get(), file.get()) != ARCHIVE_OK) {
    return fail(reader.get(), "cannot read archive");
  }

  const std::string root = target.string();
  for (;;) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(reader.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return fail(reader.get(), "corrupt archive");

    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name != nullptr ? raw_name : "";
    if (!stays_inside(name)) {
      return std::unexpected(InstallError::archive(path_text, "entry escapes the target folder: " + name));
    }
    if (const char* hard = archive_entry_hardlink(entry)) {
      if (!stays_inside(hard)) {
        return std::unexpected(InstallError::archive(path_text, "link escapes the target folder: " + name));
      }
      archive_entry_copy_hardlink(entry, (root + "/" + hard).c_str());
    }
    if (archive_entry_filetype(entry) == AE_IFLNK) {
      const char* link = archive_entry_symlink(entry);
      if (link == nullptr || !link_stays_inside(name, link)) {
        return std::unexpected(InstallError::archive(path_text, "link escapes the target folder: " + name));
      }
    }
    archive_entry_copy_pathname(entry, (root + "/" + name).c_str());

    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return fail(writer.get(), "cannot write entry");
    }
    if (archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      for (;;) {
        const int r = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return fail(reader.get(), "corrupt archive data");
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
          return fail(writer.get(), "cannot write entry data");
        }
      }
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return fail(writer.get(), "cannot finish entry");
    }
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return fail(writer.get(), "cannot finish");
  return {};
}

}  // namespace zuvo::stt_core::manager
