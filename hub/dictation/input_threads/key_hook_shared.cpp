#include "hub/dictation/input_threads/key_hook_shared.h"

#include <fmt/format.h>

#include <chrono>

namespace zuvo::hub::dictation::input_threads {

std::int64_t clock_ms(const os::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic_now().time_since_epoch()).count();
}

std::uint32_t tick_count(const os::Clock& clock) { return static_cast<std::uint32_t>(clock_ms(clock)); }

bool post_to_hook_thread(KeyHookShared& shared, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
  if (shared.hook_thread_id.load(std::memory_order_acquire) == 0) return false;
  return shared.hook_mailbox.post({message, wparam, lparam, {}});
}

bool set_mouse_watch(KeyHookShared& shared, bool on) {
  return post_to_hook_thread(shared, kMsgMouseWatch, on ? 1 : 0, 0);
}

bool session_event(KeyHookShared& shared, std::uint8_t code, const os::Clock& clock) {
  std::vector<std::uint32_t> released;
  if (code >= 2 && code <= 6) released = shared.keys.release_all();
  bool reclaim = shared.reclaim.state().soon;
  if (code >= 2 && code <= 7) {
    reclaim = shared.reclaim.quick_reclaim(clock_ms(clock));
    if (reclaim) shared.reclaim_wakeup.raise();
  }
  if (shared.sink) {
    shared.sink->session_event(code, reclaim, static_cast<double>(clock_ms(clock)), std::move(released));
  }
  return reclaim;
}

std::string hresult_text(std::uint32_t windows_error) {
  const std::uint32_t code = windows_error == 0 ? 0 : 0x80070000u | (windows_error & 0xFFFFu);
  return fmt::format("0x{:08X}", code);
}

}  // namespace zuvo::hub::dictation::input_threads
