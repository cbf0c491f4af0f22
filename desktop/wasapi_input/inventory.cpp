#include "desktop/wasapi_input/inventory.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/named_thread.h"
#include "desktop/wasapi_input/platform_text.h"

namespace zuvo::desktop::wasapi_input {
namespace {

constexpr std::uint32_t kMaxScans = 8;
constexpr std::size_t kMaxEndpoints = 1024;
constexpr auto kAnswerWait = std::chrono::seconds(3);

std::atomic<std::uint32_t> g_scans_in_flight{0};

// A channel with room for one message; the sender drops it when the receiver has gone.
struct Answer {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<CaptureResult<DeviceInventory>> message;
  bool sender_done = false;
};

std::string_view name_step(os::NameStage stage) {
  switch (stage) {
    case os::NameStage::open_properties: return "open_properties";
    case os::NameStage::get_value: return "get_friendly_name";
    case os::NameStage::to_text: return "friendly_name_text";
    case os::NameStage::clear_value: return "clear_property";
  }
  return "get_friendly_name";
}

CaptureResult<DeviceInventory> scan(os::Microphones& microphones) {
  auto enumerator = microphones.create_enumerator();
  if (!enumerator) return std::unexpected(CaptureError::os("create_enumerator", enumerator.error().code));
  if (!*enumerator) return std::unexpected(CaptureError::os("create_enumerator", 0));

  DeviceInventory inventory;
  if (auto device = (*enumerator)->default_capture_device(); !device) {
    if (device.error().code != os::audio_code::kNotFound) {
      inventory.default_endpoint_error = CaptureError::os("get_default_endpoint", device.error().code);
    }
  } else if (!*device) {
    inventory.default_endpoint_error = CaptureError::os("get_default_endpoint", 0);
  } else if (auto id = read_endpoint_id(**device); id) {
    inventory.default_endpoint_id = std::move(*id);
  } else {
    inventory.default_endpoint_error = id.error();
  }

  auto devices = (*enumerator)->active_capture_devices();
  if (!devices) return std::unexpected(CaptureError::os("enumerate_capture", devices.error().code));
  if (devices->size() > kMaxEndpoints) return std::unexpected(CaptureError::invalid("inventory_capacity"));
  for (auto& device : *devices) {
    if (!device) return std::unexpected(CaptureError::os("endpoint_item", 0));
    auto id = read_endpoint_id(*device);
    if (!id) return std::unexpected(id.error());
    EndpointEntry entry{*id, *id, true};
    std::optional<CaptureError> name_error;
    if (auto name = device->friendly_name(); !name) {
      name_error = CaptureError::os(name_step(name.error().stage), name.error().code);
    } else if (auto text = read_platform_text(*name, TextUse::name); !text) {
      name_error = text.error();
    } else {
      entry.name = std::move(*text);
    }
    if (name_error) inventory.name_failures.push_back({entry.id, *name_error});
    inventory.endpoints.push_back(std::move(entry));
    device.reset();
  }
  return inventory;
}

}  // namespace

CaptureResult<DeviceInventory> scan_capture_endpoints(os::Microphones& microphones) {
  if (auto s = microphones.enter_thread(); !s) {
    return std::unexpected(CaptureError::os("com_initialize", s.error().code));
  }
  auto result = scan(microphones);
  microphones.leave_thread();
  return result;
}

std::uint32_t inventory_scans_in_flight() { return g_scans_in_flight.load(); }

CaptureResult<DeviceInventory> capture_device_inventory(std::shared_ptr<os::Microphones> microphones) {
  std::uint32_t seen = g_scans_in_flight.load();
  do {
    if (seen >= kMaxScans) return std::unexpected(CaptureError::busy());
  } while (!g_scans_in_flight.compare_exchange_weak(seen, seen + 1));

  auto answer = std::make_shared<Answer>();
  try {
    // Detached on purpose: a hung scan must not hold its caller past the wait below.
    std::thread([answer, microphones = std::move(microphones)] {
      base::set_current_thread_name("zuvo-wasapi-inventory");
      struct GiveBack {
        ~GiveBack() { g_scans_in_flight.fetch_sub(1); }
      } give_back;
      std::optional<CaptureResult<DeviceInventory>> result;
      try {
        result = scan_capture_endpoints(*microphones);
      } catch (...) {
      }
      {
        std::lock_guard lock(answer->mu);
        if (result) answer->message = std::move(*result);
        answer->sender_done = true;
      }
      answer->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    g_scans_in_flight.fetch_sub(1);
    return std::unexpected(CaptureError::busy());
  }

  std::unique_lock lock(answer->mu);
  answer->cv.wait_for(lock, kAnswerWait, [&] { return answer->sender_done; });
  if (!answer->message) return std::unexpected(CaptureError::unconfirmed_timeout());
  return std::move(*answer->message);
}

}  // namespace zuvo::desktop::wasapi_input
