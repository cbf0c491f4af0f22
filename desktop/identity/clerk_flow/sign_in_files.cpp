#include "desktop/identity/clerk_flow/sign_in_files.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/random.h"
#include "base/utf.h"

namespace zuvo::desktop::identity {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLabelPrefix = "zuvo-sign-in-file-v1";
constexpr std::size_t kMaxFileBytes = 1'048'576;

std::string label(const SignInStore& store, std::string_view name) {
  return std::string(kLabelPrefix) + ":" + store.key_digest + ":" + std::string(name);
}

// Names this process's temporary files apart from another process's writing the same file.
const std::string& process_tag() {
  static const std::string tag = std::to_string(base::random_u64());
  return tag;
}

}  // namespace

fs::path store_file_path(const SignInStore& store, std::string_view name) {
  return store.folder / ("clerk-" + store.key_digest + "-" + std::string(name) + ".bin");
}

base::Status store_file_write(const SignInStore& store, std::string_view name, std::string_view text) {
  std::error_code ec;
  fs::create_directories(store.folder, ec);
  if (ec) return base::fail("io", "cannot create the identity folder");
  auto sealed = store.protect->protect(text, label(store, name));
  if (!sealed) return base::fail("protect", sealed.error().code);
  const fs::path path = store_file_path(store, name);
  base::AtomicWriteOptions options;
  options.temp_name = path.stem().string() + "." + process_tag() + ".tmp";
  options.owner_only = true;
  return base::write_file_atomically(path, *sealed, options);
}

StoreFileRead store_file_read(const SignInStore& store, std::string_view name) {
  auto bytes = base::read_file(store_file_path(store, name), kMaxFileBytes);
  if (!bytes) {
    if (bytes.error().code == "not_found") return {StoreFileRead::Outcome::absent};
    return {StoreFileRead::Outcome::failed};
  }
  auto text = store.protect->unprotect(*bytes, label(store, name));
  if (!text || !base::is_valid_utf8(*text)) return {StoreFileRead::Outcome::failed};
  return {StoreFileRead::Outcome::text, std::move(*text)};
}

base::Status store_file_remove(const SignInStore& store, std::string_view name) {
  std::error_code ec;
  fs::remove(store_file_path(store, name), ec);
  if (ec) return base::fail("io", "cannot remove " + std::string(name));
  return base::ok();
}

}  // namespace zuvo::desktop::identity
