#include "stt-core/manager/download.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/digest.h"
#include "testing/fake_cloud.h"
#include "testing/temp_home.h"
#include "testing/test_certificate.h"

namespace zuvo::stt_core::manager {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A TLS server on 127.0.0.1 that answers one connection with `reply` as raw bytes and
// closes it: for answers the fake cloud would correct, such as a body shorter than announced.
class RawTlsServer {
 public:
  explicit RawTlsServer(std::string reply)
      : cert_(testing::make_test_certificate()), tls_(asio::ssl::context::tls_server),
        acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain(asio::buffer(cert_.certificate_pem));
    tls_.use_private_key(asio::buffer(cert_.private_key_pem), asio::ssl::context::pem);
    thread_ = std::thread([this, reply = std::move(reply)] {
      boost::system::error_code ec;
      asio::ssl::stream<asio::ip::tcp::socket> stream(io_, tls_);
      acceptor_.accept(stream.next_layer(), ec);
      if (ec) return;
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec) return;
      asio::streambuf request;
      asio::read_until(stream, request, "\r\n\r\n", ec);
      asio::write(stream, asio::buffer(reply), ec);
      stream.next_layer().close(ec);
    });
  }
  ~RawTlsServer() {
    boost::system::error_code ec;
    acceptor_.close(ec);
    thread_.join();
  }
  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + std::string(path);
  }
  const std::string& ca() const { return cert_.certificate_pem; }

 private:
  testing::TestCertificate cert_;
  asio::io_context io_;
  asio::ssl::context tls_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

class Download : public ::testing::Test {
 protected:
  Download() {
    body_ = std::string(200'000, 'm');
    for (std::size_t i = 0; i < body_.size(); i += 7) body_[i] = static_cast<char>(i);
    cloud_.route("GET", "/m.bin", [this](const testing::FakeRequest&) {
      return testing::FakeResponse{200, {}, body_};
    });
    cloud_.route("GET", "/empty", [](const testing::FakeRequest&) { return testing::FakeResponse{200, {}, ""}; });
    cloud_.route("GET", "/r1", [](const testing::FakeRequest&) {
      return testing::FakeResponse{302, {{"Location", "/r2"}}, "moved"};
    });
    cloud_.route("GET", "/r2", [this](const testing::FakeRequest&) {
      return testing::FakeResponse{301, {{"Location", cloud_.base_url() + "/m.bin"}}, ""};
    });
    cloud_.route("GET", "/to-missing", [](const testing::FakeRequest&) {
      return testing::FakeResponse{307, {{"Location", "/missing"}}, ""};
    });
    cloud_.route("GET", "/loop", [](const testing::FakeRequest&) {
      return testing::FakeResponse{302, {{"Location", "/loop"}}, ""};
    });
  }

  InstallResult<std::string> fetch(std::string_view path, std::optional<std::string_view> expected = std::nullopt,
                                   const DownloadProgress& progress = {}) {
    return download_to_file(cloud_.base_url() + std::string(path), target(), expected, progress,
                            {.extra_ca_pem = cloud_.certificate_pem()});
  }
  fs::path target() const { return dir_.path() / "f.part"; }

  testing::FakeCloud cloud_{{.tls = true}};
  testing::TempDir dir_;
  std::string body_;
};

TEST_F(Download, StreamsToFileWithDigestAndProgress) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  auto digest = fetch("/m.bin", base::sha256_hex(body_, true),
                      [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(digest.has_value()) << digest.error().message;
  EXPECT_EQ(*digest, base::sha256_hex(body_));
  EXPECT_EQ(read_all(target()), body_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, body_.size());
  EXPECT_EQ(calls.back().second, body_.size());
}

TEST_F(Download, EmptyBodyMakesEmptyFileWithoutProgress) {
  int calls = 0;
  auto digest = fetch("/empty", std::nullopt, [&](std::uint64_t, std::uint64_t) { ++calls; });
  ASSERT_TRUE(digest.has_value()) << digest.error().message;
  EXPECT_EQ(*digest, base::sha256_hex(""));
  EXPECT_TRUE(fs::exists(target()));
  EXPECT_EQ(fs::file_size(target()), 0u);
  EXPECT_EQ(calls, 0);
}

TEST_F(Download, FollowsRedirects) {
  auto digest = fetch("/r1");
  ASSERT_TRUE(digest.has_value()) << digest.error().message;
  EXPECT_EQ(read_all(target()), body_);
}

TEST_F(Download, RefusalsLeaveNoFile) {
  const auto base = cloud_.base_url();
  struct Case {
    const char* path;
    std::optional<std::string_view> expected;
    std::string message;
  } cases[] = {
      {"/loop", std::nullopt, "http error fetching " + base + "/loop: " + base + "/loop: too many redirects"},
      {"/missing", std::nullopt, "http error fetching " + base + "/missing: " + base + "/missing: status code 404"},
      {"/to-missing", std::nullopt,
       "http error fetching " + base + "/to-missing: " + base + "/missing: status code 404 (redirected from " +
           base + "/to-missing)"},
      {"/m.bin", std::string_view("00"),
       "sha256 mismatch for " + base + "/m.bin: expected 00, got " + base::sha256_hex(body_)},
  };
  for (const auto& c : cases) {
    auto result = fetch(c.path, c.expected);
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_FALSE(fs::exists(target())) << c.path;
  }
  EXPECT_EQ(fetch("/m.bin", base::sha256_hex(body_).substr(1)).error().variant,
            InstallError::Variant::HashMismatch);
  EXPECT_FALSE(fs::exists(target()));
}

TEST_F(Download, ShortBodyIsAReadFailure) {
  RawTlsServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b");
  auto result = download_to_file(server.url("/m"), target(), std::nullopt, {}, {.extra_ca_pem = server.ca()});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().variant, InstallError::Variant::Http);
  EXPECT_EQ(result.error().message, "http error fetching " + server.url("/m") +
                                        ": reading response body: response body closed before all bytes were read");
  EXPECT_FALSE(fs::exists(target()));
}

TEST_F(Download, UntrustedServerIsRefused) {
  auto result = download_to_file(cloud_.base_url() + "/m.bin", target(), std::nullopt, {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().variant, InstallError::Variant::Http);
  EXPECT_FALSE(fs::exists(target()));
}

TEST(ContentLength, ParsesOnlyPlainDigits) {
  EXPECT_EQ(parse_content_length("+123"), 123u);
  EXPECT_EQ(parse_content_length("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"-5", "12a", "", "+", "18446744073709551616"}) EXPECT_EQ(parse_content_length(bad), 0u) << bad;
}

}  // namespace
}  // namespace zuvo::stt_core::manager
