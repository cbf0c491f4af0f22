#include "base/random.h"

#include <cstdio>
#include <cstdlib>

#include <sodium.h>

namespace zuvo::base {
namespace {

void ensure_sodium() {
  // sodium_init is idempotent and thread-safe; a static makes later calls free.
  static const bool ready = [] {
    if (sodium_init() < 0) {
      std::fputs("libsodium could not be initialised\n", stderr);
      std::abort();
    }
    return true;
  }();
  (void)ready;
}

}  // namespace

void fill_random(std::span<std::uint8_t> out) {
  ensure_sodium();
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  fill_random(out);
  return out;
}

std::uint64_t random_u64() {
  std::uint64_t v;
  ensure_sodium();
  randombytes_buf(&v, sizeof v);
  return v;
}

std::uint32_t random_uniform(std::uint32_t upper) {
  ensure_sodium();
  return upper == 0 ? 0 : randombytes_uniform(upper);
}

}  // namespace zuvo::base
