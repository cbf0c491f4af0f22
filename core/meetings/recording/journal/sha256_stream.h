#pragma once
// A running SHA-256 that can be read at any point without ending it: `hex` finishes a copy, so
// the stream goes on. Copyable; not thread-safe.

#include <memory>
#include <string>
#include <string_view>

namespace zuvo::core::meetings::recording::journal {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream& other);
  Sha256Stream& operator=(const Sha256Stream& other);
  Sha256Stream(Sha256Stream&&) noexcept;
  Sha256Stream& operator=(Sha256Stream&&) noexcept;

  void update(std::string_view bytes);
  // The digest of everything fed so far, as 64 lowercase hexadecimal characters.
  std::string hex() const;
  // Starts again from no bytes.
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zuvo::core::meetings::recording::journal
