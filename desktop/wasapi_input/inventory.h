#pragma once
// Which microphones the platform offers now and which is the default. Each request scans on a
// fresh thread "zuvo-wasapi-inventory"; the caller waits at most 3 seconds, and at most 8 scans
// run in the process at once. Thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/wasapi_input/capture_types.h"
#include "os/audio/microphones.h"

namespace zuvo::desktop::wasapi_input {

struct EndpointEntry {
  std::string id;    // non-empty
  std::string name;  // the friendly name, or the id when it could not be read
  bool active = true;
  friend bool operator==(const EndpointEntry&, const EndpointEntry&) = default;
};

struct EndpointNameFailure {
  std::string id;
  CaptureError error;
  friend bool operator==(const EndpointNameFailure&, const EndpointNameFailure&) = default;
};

struct DeviceInventory {
  std::vector<EndpointEntry> endpoints;  // enumeration order
  std::vector<EndpointNameFailure> name_failures;
  std::optional<std::string> default_endpoint_id;
  std::optional<CaptureError> default_endpoint_error;
  friend bool operator==(const DeviceInventory&, const DeviceInventory&) = default;
};

// Busy when 8 scans are in flight or no thread can be started; UnconfirmedTimeout when no
// answer came within 3 seconds (the scan then runs on and gives its place back).
CaptureResult<DeviceInventory> capture_device_inventory(std::shared_ptr<os::Microphones> microphones);

// The whole scan on the calling thread.
CaptureResult<DeviceInventory> scan_capture_endpoints(os::Microphones& microphones);

// Scans under way in the process, including abandoned ones.
std::uint32_t inventory_scans_in_flight();

}  // namespace zuvo::desktop::wasapi_input
