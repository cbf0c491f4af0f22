#pragma once
// How the realtime socket reports a failed transport, which reports a connection keeps, and the
// short class text a take reads from it. Pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvo::dictation_runtime {

inline constexpr std::uint32_t kIoFailureKind = 2;

struct TransportFailureReport {
  std::uint32_t kind = 0;    // kIoFailureKind, or a protocol failure
  std::uint32_t first = 0;   // for an I/O failure: its error code
  std::uint32_t second = 0;
  std::uint32_t value = 0;
  bool close_code_present = false;
  std::uint16_t close_code = 0;
  bool cancelled = false;
  std::uint8_t io_class = 0;  // I/O failure: 0 transport, 1 DNS, 2 TLS, 3 other
  bool status_present = false;  // protocol failure: the HTTP status of the upgrade
  std::uint16_t status = 0;
  friend bool operator==(const TransportFailureReport&, const TransportFailureReport&) = default;
};

struct TransportFailureClass {
  std::optional<std::string_view> name;  // none when no failure was recorded
  bool cancelled = false;
  friend bool operator==(const TransportFailureClass&, const TransportFailureClass&) = default;
};

// "transport", "dns", "tls", "cancelled", "authorization_refused", "forbidden",
// "proxy_authentication_required", "redirect_refused", "http_refused" or "unknown".
TransportFailureClass classify_transport_failure(const std::optional<TransportFailureReport>& report);

// Whether a report is worth keeping: not an "other" I/O failure carrying an error code, no close
// code outside 1000 to 4999, no HTTP status outside 100 to 599.
bool is_recordable_transport_failure(const TransportFailureReport& report);

}  // namespace zuvo::dictation_runtime
