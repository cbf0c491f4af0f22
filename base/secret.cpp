#include "base/secret.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace zuvo::base {

SecretString::SecretString(std::pmr::memory_resource* memory) : memory_(memory) {}

SecretString::SecretString(std::string_view text, std::pmr::memory_resource* memory)
    : memory_(memory) {
  append(text);
}

SecretString::SecretString(const SecretString& other) : memory_(other.memory_) {
  append(other.view());
}

SecretString::SecretString(SecretString&& other) noexcept
    : memory_(other.memory_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    wipe_buffer(*this);
    append(other.view());
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    release();
    memory_ = other.memory_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretString::~SecretString() { release(); }

void SecretString::release() {
  if (!data_) return;
  wipe_buffer(*this);
  memory_->deallocate(data_, capacity_, alignof(char));
  data_ = nullptr;
  capacity_ = 0;
}

void SecretString::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // Growing must not leave a copy behind in the old allocation.
  char* grown = static_cast<char*>(memory_->allocate(capacity, alignof(char)));
  if (size_ > 0) std::memcpy(grown, data_, size_);
  const std::size_t size = size_;
  release();
  data_ = grown;
  size_ = size;
  capacity_ = capacity;
}

void SecretString::append(std::string_view text) {
  if (text.empty()) return;
  if (size_ + text.size() > capacity_) {
    std::size_t grown = capacity_ < 16 ? 16 : capacity_ * 2;
    if (grown < size_ + text.size()) grown = size_ + text.size();
    reserve(grown);
  }
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
}

void wipe_buffer(SecretString& buffer) {
  if (!buffer.data_) return;
  if (buffer.capacity_ > buffer.size_) {
    sodium_memzero(buffer.data_ + buffer.size_, buffer.capacity_ - buffer.size_);
  }
  sodium_memzero(buffer.data_, buffer.size_);
  buffer.size_ = 0;
}

bool operator==(const SecretString& a, const SecretString& b) {
  if (a.size_ != b.size_) return false;
  if (a.size_ == 0) return true;
  return sodium_memcmp(a.data_, b.data_, a.size_) == 0;
}

}  // namespace zuvo::base
