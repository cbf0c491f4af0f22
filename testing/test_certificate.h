#pragma once
// A self-signed TLS certificate for loopback test servers, made fresh at test
// time: EC P-256 key, one day long, by default for IP 127.0.0.1 and DNS localhost.

#include <string>

namespace zuvo::testing {

struct TestCertificate {
  std::string certificate_pem;  // hand this to a client's extra trusted CA setting
  std::string private_key_pem;
};

// Aborts the test program if OpenSSL cannot make one (a broken test machine).
// `subject_alt_names` in OpenSSL's form, e.g. "IP:127.0.0.1,DNS:localhost".
TestCertificate make_test_certificate(const std::string& subject_alt_names = "IP:127.0.0.1,DNS:localhost");

}  // namespace zuvo::testing
