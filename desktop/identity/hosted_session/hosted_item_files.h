#pragma once
// The hosted session's items as protected files: "clerk-" + service name + "-" + item key +
// ".bin" in the store folder, sealed like the sign-in files under a label naming the service and
// the key, written through a temporary file. Used from one thread at a time.

#include <memory>

#include "desktop/identity/clerk_flow/sign_in_files.h"
#include "desktop/identity/hosted_session/hosted_items.h"

namespace zuvo::desktop::identity {

// `store.key_digest` holds the service name; `store.protect` must outlive the item store.
std::unique_ptr<HostedItemStore> make_hosted_item_files(SignInStore store);

}  // namespace zuvo::desktop::identity
