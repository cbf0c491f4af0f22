#include "os/files/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace zuvo::os {

base::Error errno_error(int err, std::string_view what) {
  std::string code;
  switch (err) {
    case ENOENT: code = "not_found"; break;
    case EEXIST: code = "already_exists"; break;
    case EACCES:
    case EPERM: code = "permission_denied"; break;
    case ELOOP: code = "symbolic_link"; break;
    default: code = "io"; break;
  }
  std::string message(what);
  message += ": ";
  message += std::strerror(err);
  return base::Error{std::move(code), std::move(message)};
}

}  // namespace zuvo::os
