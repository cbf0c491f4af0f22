#include "desktop/identity/picture/account_picture.h"

#include "base/base64.h"
#include "desktop/identity/clerk_flow/sign_in_http.h"
#include "base/digest.h"

namespace zuvo::desktop::identity {
namespace {

constexpr std::string_view kPrefix = "account-picture-";
constexpr std::string_view kSuffix = ".img";

std::optional<std::string_view> media_type(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.size() >= 8 && b.starts_with("\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (b.size() >= 3 && b.starts_with("\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (b.size() >= 6 && (b.starts_with("GIF87a"sv) || b.starts_with("GIF89a"sv))) return "image/gif";
  if (b.size() >= 12 && b.starts_with("RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  return std::nullopt;
}

}  // namespace

std::string picture_file_name(std::string_view picture_url) {
  return std::string(kPrefix) + base::sha256_hex(picture_url).substr(0, 16) + std::string(kSuffix);
}

bool is_picture_file_name(std::string_view name) {
  if (name.size() != kPrefix.size() + 16 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return false;
  }
  for (const char c : name.substr(kPrefix.size(), 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> picture_data_url(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxPictureBytes) return std::nullopt;
  const auto type = media_type(bytes);
  if (!type) return std::nullopt;
  return "data:" + std::string(*type) + ";base64," + base::base64_encode(bytes);
}

}  // namespace zuvo::desktop::identity
