#pragma once
// Facts about the running hub computed once, on first use, and kept for the
// life of the process. Thread-safe: concurrent first calls compute once.

#include <string>

#include "hub/agent/build_channel_kind.h"

namespace zuvo::hub::platform {

// "developer", "development", "internal", "beta" or "stable", from the
// debug-build flag and channel text fixed at build time. Builds made with
// tests on also honour ZUVO_HUB_BUILD_CHANNEL in the environment, read once,
// in place of the built-in channel text.
const std::string& build_channel();

// The kind of build_channel(); developer-only behaviour follows it.
agent::BuildChannelKind build_channel_kind();
bool is_developer_channel_build();

// Whether the hub runs with administrator rights; the first answer "true"
// writes the stage line "computer control" once.
bool runs_as_administrator();

// Registers the hub's identity for notifications once; a failure is logged once.
void register_notification_identity();

}  // namespace zuvo::hub::platform
