#include "stt-core/manager/file_names.h"

namespace zuvo::stt_core::manager {

std::string sanitize_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // One '_' per character: skip the continuation bytes of this sequence.
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '_';
    }
  }
  return out;
}

std::string url_last_segment(std::string_view url) {
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::optional<std::filesystem::path> join_inside(const std::filesystem::path& folder,
                                                 std::string_view name) {
  // Names come from documents written for Windows too: a root, a drive letter
  // ("C:x") or a share ("\\server") must be refused on every platform.
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
    return std::nullopt;
  }
  std::filesystem::path out = folder;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const auto part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") out /= std::string(part);
    start = end + 1;
  }
  return out;
}

}  // namespace zuvo::stt_core::manager
