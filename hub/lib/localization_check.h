#pragma once
// The hub's native texts and the front end's translation files say the same
// words twice; this check tells whether they agree.

#include "hub/context/asset_store.h"

namespace zuvo::hub {

// True when every verified locale's translation file exists, is JSON, and its
// "tray.open" text (the native text when absent or not a string) equals the
// native text byte for byte.
bool verify_localization(const context::AssetStore& assets);

// Runs the check over the compiled-in front end; true means pass.
bool verify_localization_and_exit();

}  // namespace zuvo::hub
