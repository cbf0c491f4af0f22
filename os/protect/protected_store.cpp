#include "os/protect/protected_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/files/file.h"
#include "os/files/os_error.h"
#include "os/files/safe_paths.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

constexpr unsigned char kVersion = 1;
constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHeaderSize = 1 + kNonceSize;

base::Status sodium_ready() {
  static const int state = ::sodium_init();
  if (state < 0) return base::fail("crypto_unavailable", "libsodium could not start");
  return base::ok();
}

// The label is bound together with the version byte, so neither can be swapped.
std::string associated_data(std::string_view label) {
  std::string ad(1, static_cast<char>(kVersion));
  ad.append(label);
  return ad;
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

base::Status prepare_key_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (ec) return base::fail("key_io", "the key folder's parent could not be made: " + ec.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    auto error = errno_error(errno, "mkdir key folder");
    return base::fail("key_io", error.message);
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return base::fail("key_io", errno_error(errno, "lstat key folder").message);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return base::fail("key_unsafe", "the key folder is not a folder of this user");
  }
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return base::fail("key_io", errno_error(errno, "chmod key folder").message);
  }
  return base::ok();
}

base::Status read_key(const File& file, unsigned char* key) {
  struct stat st {};
  if (::fstat(file.native(), &st) != 0) return base::fail("key_io", errno_error(errno, "fstat key").message);
  if (!S_ISREG(st.st_mode)) return base::fail("key_unsafe", "the key file is not a regular file");
  if (st.st_uid != ::geteuid()) return base::fail("key_unsafe", "the key file belongs to another user");
  if ((st.st_mode & 077) != 0) return base::fail("key_unsafe", "the key file is open to other users");
  if (st.st_size != static_cast<off_t>(kKeySize)) return base::fail("key_unsafe", "the key file has the wrong size");
  std::size_t got = 0;
  while (got < kKeySize) {
    const ssize_t n = ::read(file.native(), key + got, kKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return base::fail("key_io", "the key file could not be read");
    got += static_cast<std::size_t>(n);
  }
  return base::ok();
}

// Writes a complete new key under a unique name, then links it to the key name; a link never
// replaces, so when two processes race exactly one key wins and the loser reads it.
// Answers true when this call's key was published, false when another one was there first.
base::Result<bool> publish_new_key(const fs::path& key_file, unsigned char* key) {
  unsigned char key_bytes[kKeySize];
  ::randombytes_buf(key_bytes, sizeof key_bytes);
  const fs::path temp = key_file.parent_path() / (".key-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(::randombytes_random()) + ".tmp");
  {
    auto created = create_exclusive(temp, 0600);
    if (!created) {
      ::sodium_memzero(key_bytes, sizeof key_bytes);
      return base::fail("key_io", created.error().message);
    }
    auto written = write_all(*created, std::string_view(reinterpret_cast<const char*>(key_bytes), kKeySize));
    if (!written || ::fsync(created->native()) != 0) {
      ::sodium_memzero(key_bytes, sizeof key_bytes);
      ::unlink(temp.c_str());
      return base::fail("key_io", "the new key could not be written");
    }
  }
  int result = ::link(temp.c_str(), key_file.c_str());
  int err = result == 0 ? 0 : errno;
  if (result != 0 && (err == EPERM || err == EOPNOTSUPP || err == ENOSYS)) {
    // Folders without hard links: a rename that refuses to replace does the same.
    result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, key_file.c_str(), RENAME_NOREPLACE);
    err = result == 0 ? 0 : errno;
  }
  ::unlink(temp.c_str());
  if (result == 0) {
    File folder(::open(key_file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.is_open()) ::fsync(folder.native());
    std::copy(key_bytes, key_bytes + kKeySize, key);
    ::sodium_memzero(key_bytes, sizeof key_bytes);
    return true;
  }
  ::sodium_memzero(key_bytes, sizeof key_bytes);
  if (err == EEXIST) return false;
  return base::fail("key_io", errno_error(err, "link key").message);
}

class KeyFileStore final : public ProtectedStore {
 public:
  explicit KeyFileStore(fs::path key_file) : key_file_(std::move(key_file)) {}
  ~KeyFileStore() override { ::sodium_memzero(key_, sizeof key_); }

  base::Result<std::string> protect(std::string_view data, std::string_view label) override {
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    if (auto loaded = load_key(/*create=*/true); !loaded) return std::unexpected(loaded.error());
    std::string sealed(kHeaderSize + data.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = kVersion;
    ::randombytes_buf(out + 1, kNonceSize);
    const std::string ad = associated_data(label);
    unsigned long long sealed_size = 0;
    ::crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderSize, &sealed_size, bytes(data), data.size(),
                                                 bytes(ad), ad.size(), nullptr, out + 1, key_);
    sealed.resize(kHeaderSize + sealed_size);
    return sealed;
  }

  base::Result<std::string> unprotect(std::string_view sealed, std::string_view label) override {
    if (sealed.size() < kHeaderSize + kTagSize) return base::fail("truncated", "the sealed value is too short");
    if (static_cast<unsigned char>(sealed[0]) != kVersion) {
      return base::fail("unsupported_version", "the sealed value has an unknown version");
    }
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    if (auto loaded = load_key(/*create=*/false); !loaded) return std::unexpected(loaded.error());
    const std::string ad = associated_data(label);
    const std::string_view body = sealed.substr(kHeaderSize);
    std::string plain(body.size() - kTagSize, '\0');
    unsigned long long plain_size = 0;
    if (::crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_size,
                                                     nullptr, bytes(body), body.size(), bytes(ad), ad.size(),
                                                     bytes(sealed) + 1, key_) != 0) {
      return base::fail("authentication_failed", "the sealed value does not open with this key and label");
    }
    plain.resize(plain_size);
    return plain;
  }

 private:
  // Once loaded the key never changes, so callers may use key_ after the lock is released.
  base::Status load_key(bool create) {
    std::lock_guard lock(mu_);
    if (loaded_) return base::ok();
    if (create) {
      if (auto ready = prepare_key_folder(key_file_.parent_path()); !ready) return ready;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      File file(::open(key_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (file.is_open()) {
        if (auto read = read_key(file, key_); !read) return read;
        loaded_ = true;
        return base::ok();
      }
      const int err = errno;
      if (err == ELOOP) return base::fail("key_unsafe", "the key file is a symbolic link");
      if (err != ENOENT) return base::fail("key_io", errno_error(err, "open key").message);
      if (!create) return base::fail("key_missing", "this user has no protection key yet");
      auto published = publish_new_key(key_file_, key_);
      if (!published) return std::unexpected(published.error());
      if (*published) {
        loaded_ = true;
        return base::ok();
      }
    }
    return base::fail("key_io", "the key file kept changing");
  }

  const fs::path key_file_;
  std::mutex mu_;
  bool loaded_ = false;
  unsigned char key_[kKeySize] = {};
};

}  // namespace

std::unique_ptr<ProtectedStore> make_user_protected_store(fs::path key_file) {
  return std::make_unique<KeyFileStore>(std::move(key_file));
}

base::Result<fs::path> user_key_file(const KnownFolders& folders, std::string_view app_id) {
  auto folder = app_data_folder(folders.local_app_data, app_id);
  if (!folder) return std::unexpected(folder.error());
  return *folder / "keys" / "protected-store.key";
}

}  // namespace zuvo::os
