#include "stt-ffi/engine_exports_samples.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace zuvo::stt_ffi {
namespace {

struct SampleBufferRegistry {
  std::mutex mu;
  std::map<const std::int16_t*, std::size_t> counts;  // guarded by mu
};

SampleBufferRegistry& sample_buffer_registry() {
  static SampleBufferRegistry registry;  // freed when the library is unloaded
  return registry;
}

}  // namespace

std::int16_t* register_sample_buffer(const std::vector<std::int16_t>& samples) {
  // new[] of zero elements still gives a unique non-null address.
  auto* buffer = new std::int16_t[samples.size()];
  std::copy(samples.begin(), samples.end(), buffer);
  auto& registry = sample_buffer_registry();
  std::lock_guard lock(registry.mu);
  registry.counts[buffer] = samples.size();
  return buffer;
}

void release_sample_buffer(std::int16_t* buffer) {
  if (buffer == nullptr) return;
  auto& registry = sample_buffer_registry();
  std::lock_guard lock(registry.mu);
  const auto it = registry.counts.find(buffer);
  if (it == registry.counts.end()) return;
  registry.counts.erase(it);
  delete[] buffer;
}

}  // namespace zuvo::stt_ffi
