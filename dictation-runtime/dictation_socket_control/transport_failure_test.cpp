#include "dictation-runtime/dictation_socket_control/transport_failure.h"

#include <gtest/gtest.h>

namespace zuvo::dictation_runtime {
namespace {

TransportFailureReport io(std::uint8_t io_class, bool cancelled = false, std::uint32_t code = 0) {
  TransportFailureReport r;
  r.kind = kIoFailureKind;
  r.io_class = io_class;
  r.cancelled = cancelled;
  r.first = code;
  return r;
}

TransportFailureReport protocol(std::optional<std::uint16_t> status, bool cancelled = false,
                                std::optional<std::uint16_t> close = std::nullopt) {
  TransportFailureReport r;
  r.kind = 1;
  r.status_present = status.has_value();
  r.status = status.value_or(0);
  r.cancelled = cancelled;
  r.close_code_present = close.has_value();
  r.close_code = close.value_or(0);
  return r;
}

TEST(TransportFailure, ClassifiesEveryReport) {
  const struct {
    const char* name;
    std::optional<TransportFailureReport> report;
    TransportFailureClass expected;
  } cases[] = {
      {"none", std::nullopt, {std::nullopt, false}},
      {"io transport", io(0), {"transport", false}},
      {"io dns", io(1), {"dns", false}},
      {"io tls", io(2), {"tls", false}},
      {"io other cancelled", io(3, true), {"cancelled", true}},
      {"io other", io(3), {"unknown", false}},
      {"401", protocol(401), {"authorization_refused", false}},
      {"403", protocol(403), {"forbidden", false}},
      {"407", protocol(407), {"proxy_authentication_required", false}},
      {"302", protocol(302), {"redirect_refused", false}},
      {"300", protocol(300), {"redirect_refused", false}},
      {"404", protocol(404), {"http_refused", false}},
      {"599", protocol(599), {"http_refused", false}},
      {"500 cancelled keeps its status class", protocol(500, true), {"http_refused", true}},
      {"200 cancelled", protocol(200, true), {"cancelled", true}},
      {"600", protocol(600), {"unknown", false}},
      {"no status cancelled", protocol(std::nullopt, true), {"cancelled", true}},
      {"no status", protocol(std::nullopt), {"unknown", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_transport_failure(c.report), c.expected);
  }
}

TEST(TransportFailure, KeepsOnlyPlausibleReports) {
  const struct {
    const char* name;
    TransportFailureReport report;
    bool kept;
  } cases[] = {
      {"io transport", io(0, false, 10054), true},
      {"io other without code", io(3, true), true},
      {"io other with code", io(3, false, 995), false},
      {"close 1000", protocol(std::nullopt, false, 1000), true},
      {"close 4999", protocol(std::nullopt, false, 4999), true},
      {"close 999", protocol(std::nullopt, false, 999), false},
      {"close 5000", protocol(std::nullopt, false, 5000), false},
      {"close with status 101", protocol(101, false, 1006), true},
      {"close with status 600", protocol(600, false, 1006), false},
      {"status 99", protocol(99), false},
      {"status 404", protocol(404), true},
      {"no status no close", protocol(std::nullopt), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_recordable_transport_failure(c.report), c.kept);
  }
}

}  // namespace
}  // namespace zuvo::dictation_runtime
