#include "stt-core/manager/download.h"

#include <openssl/evp.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/net/http_client.h"
#include "base/utf.h"

namespace zuvo::stt_core::manager {
namespace {

namespace net = base::net;

constexpr int kMaxRedirects = 5;
constexpr std::size_t kPieceBytes = 65536;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string errno_text(int code) { return std::generic_category().message(code); }

std::string to_hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

std::optional<std::string> resolve(std::string_view base, std::string_view location) {
  auto base_url = boost::urls::parse_uri(base);
  auto ref = boost::urls::parse_uri_reference(location);
  if (!base_url || !ref) return std::nullopt;
  boost::urls::url out;
  if (!boost::urls::resolve(*base_url, *ref, out)) return std::nullopt;
  return std::string(out.buffer());
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::uint64_t parse_content_length(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  std::uint64_t total = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (total > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    total = total * 10 + digit;
  }
  return total;
}

InstallResult<std::string> download_to_file(std::string_view url,
                                            const std::filesystem::path& target,
                                            std::optional<std::string_view> expected,
                                            const DownloadProgress& progress,
                                            const DownloadOptions& options) {
  const std::string requested(url);
  auto client = net::HttpClient::create({
      .connect_timeout = std::chrono::seconds(15),
      // Model files are large and links slow: the whole transfer has no time limit.
      .total_timeout = std::chrono::hours(24 * 30),
      .max_body_bytes = std::numeric_limits<std::size_t>::max(),
      // ...but a server that goes quiet for 30 s is given up.
      .idle_timeout = std::chrono::seconds(30),
      .extra_ca_pem = options.extra_ca_pem,
  });
  if (!client) return std::unexpected(InstallError::http(requested, client.error().message));

  std::string current = requested;
  for (int redirects = 0;; ++redirects) {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::unique_ptr<EVP_MD_CTX, DigestFree> digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
      return std::unexpected(InstallError::io("sha-256 state could not be set up"));
    }
    std::optional<InstallError> write_failure;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool body_started = false;

    const auto open_target = [&]() -> bool {
      body_started = true;
      file.reset(std::fopen(target.c_str(), "wb"));
      if (!file) {
        write_failure = InstallError::io(errno_text(errno));
        return false;
      }
      return true;
    };

    net::HttpRequest request{.url = current};
    const auto head = client->send_streamed(
        request, [&](const net::HttpResponseHead& h, std::string_view chunk) {
          if (h.status >= 300) return h.status < 400;  // redirect bodies are dropped
          if (!body_started) {
            total = parse_content_length(h.header("Content-Length").value_or(""));
            if (!open_target()) return false;
          }
          while (!chunk.empty()) {
            const auto piece = chunk.substr(0, kPieceBytes);
            chunk.remove_prefix(piece.size());
            EVP_DigestUpdate(digest.get(), piece.data(), piece.size());
            if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
              write_failure = InstallError::io(errno_text(errno));
              return false;
            }
            done += piece.size();
            if (progress) progress(done, total);
          }
          return true;
        });

    if (write_failure) return std::unexpected(*write_failure);
    if (!head) {
      if (!body_started && head.error().stage != net::HttpFailureStage::body) {
        return std::unexpected(InstallError::http(requested, head.error().error.message));
      }
      file.reset();
      std::error_code ignored;
      std::filesystem::remove(target, ignored);
      const std::string text = total > done ? "response body closed before all bytes were read"
                                            : head.error().error.message;
      return std::unexpected(InstallError::http(requested, "reading response body: " + text));
    }
    if (is_redirect(head->status)) {
      if (const auto location = head->header("Location")) {
        if (redirects >= kMaxRedirects) {
          return std::unexpected(InstallError::http(
              requested, fmt::format("{}: too many redirects", requested)));
        }
        auto next = resolve(current, *location);
        if (!next) {
          return std::unexpected(InstallError::http(requested, "redirect to an invalid address"));
        }
        current = std::move(*next);
        continue;
      }
    }
    if (head->status >= 400) {
      auto text = fmt::format("{}: status code {}", current, head->status);
      if (current != requested) text += fmt::format(" (redirected from {})", requested);
      return std::unexpected(InstallError::http(requested, text));
    }
    if (!body_started && !open_target()) return std::unexpected(*write_failure);
    if (std::fflush(file.get()) != 0) return std::unexpected(InstallError::io(errno_text(errno)));
    file.reset();

    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(digest.get(), bytes, &size);
    auto actual = to_hex(bytes, size);
    if (expected && !base::ascii_iequals(*expected, actual)) {
      std::error_code ignored;
      std::filesystem::remove(target, ignored);
      return std::unexpected(InstallError::hash_mismatch(requested, *expected, actual));
    }
    return actual;
  }
}

}  // namespace zuvo::stt_core::manager
