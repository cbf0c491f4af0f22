#pragma once
// An open file owned by one holder and closed when it ends.

#include <utility>

namespace zuvo::os {

class File {
 public:
  File() = default;
  explicit File(int descriptor) : fd_(descriptor) {}
  ~File();
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The system's descriptor; stays owned by this object.
  int native() const { return fd_; }
  // Gives up ownership without closing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace zuvo::os
