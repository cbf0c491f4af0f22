#pragma once
// SecretString: a growable byte buffer for secret text (derived keys, one-time
// codes, key bundles, recovery phrases) that overwrites its whole allocation
// with zeros before the memory is given back: on destruction, on assignment, and
// when growing moves the bytes to a larger allocation. A move hands the
// allocation over without wiping; the final owner wipes it. Not synchronised:
// one owner thread at a time.

#include <cstddef>
#include <memory_resource>
#include <string_view>

namespace zuvo::base {

class SecretString {
 public:
  // `memory` supplies and takes back the allocation; it must outlive the buffer.
  explicit SecretString(std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
  explicit SecretString(std::string_view text,
                        std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
  SecretString(const SecretString& other);
  SecretString(SecretString&& other) noexcept;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString();

  std::string_view view() const { return {data_, size_}; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  void reserve(std::size_t capacity);
  void append(std::string_view text);
  void push_back(char c) { append(std::string_view(&c, 1)); }

  // Zeroes every byte of the allocation (spare capacity first, then the used
  // bytes) and sets the size to 0; the allocation stays for the owner to free.
  friend void wipe_buffer(SecretString& buffer);

  // Constant-time comparison of the contents (the sizes are not secret).
  friend bool operator==(const SecretString& a, const SecretString& b);

 private:
  void release();

  std::pmr::memory_resource* memory_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

void wipe_buffer(SecretString& buffer);

}  // namespace zuvo::base
