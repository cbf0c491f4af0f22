#include "desktop/identity/hosted_session/hosted_item_files.h"

#include <filesystem>
#include <system_error>

namespace zuvo::desktop::identity {
namespace {

class HostedItemFiles : public HostedItemStore {
 public:
  explicit HostedItemFiles(SignInStore store) : store_(std::move(store)) {}

  bool exists(std::string_view key) override {
    std::error_code ec;
    return std::filesystem::is_regular_file(store_file_path(store_, key), ec);
  }

  ItemRead read(std::string_view key) override {
    StoreFileRead read = store_file_read(store_, key);
    switch (read.outcome) {
      case StoreFileRead::Outcome::text:
        return {kItemDone, std::move(read.text)};
      case StoreFileRead::Outcome::absent:
        return {kItemMissing, {}};
      case StoreFileRead::Outcome::failed:
        break;
    }
    return {kItemFailed, {}};
  }

  int write(std::string_view key, std::string_view bytes) override {
    return store_file_write(store_, key, bytes) ? kItemDone : kItemFailed;
  }

  int remove(std::string_view key) override { return store_file_remove(store_, key) ? kItemDone : kItemFailed; }

 private:
  SignInStore store_;
};

}  // namespace

std::unique_ptr<HostedItemStore> make_hosted_item_files(SignInStore store) {
  return std::make_unique<HostedItemFiles>(std::move(store));
}

}  // namespace zuvo::desktop::identity
