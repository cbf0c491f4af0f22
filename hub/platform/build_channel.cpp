#include "hub/platform/build_channel.h"

#include <optional>

#include "base/log.h"
#include "hub/dictation/build_channel_text.h"
#include "hub/platform/notify/notification_identity.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/files/known_folders.h"
#include "os/process/process_facts.h"

#ifndef ZUVO_HUB_DEBUG_BUILD
#define ZUVO_HUB_DEBUG_BUILD 0
#endif
#ifndef ZUVO_HUB_CHANNEL_TEXT
#define ZUVO_HUB_CHANNEL_TEXT "beta"
#endif
#ifndef ZUVO_HUB_CHANNEL_OVERRIDE
#define ZUVO_HUB_CHANNEL_OVERRIDE 0
#endif

namespace zuvo::hub::platform {
namespace {

std::optional<std::string> built_channel_text() {
  if (ZUVO_HUB_CHANNEL_OVERRIDE) {
    if (auto text = os::process_environment()("ZUVO_HUB_BUILD_CHANNEL")) return text;
  }
  const std::string_view built = ZUVO_HUB_CHANNEL_TEXT;
  if (built.empty()) return std::nullopt;
  return std::string(built);
}

}  // namespace

const std::string& build_channel() {
  static const std::string channel = [] {
    const auto text = built_channel_text();
    return dictation::normalize_build_channel_text(ZUVO_HUB_DEBUG_BUILD != 0,
                                                   text ? std::optional<std::string_view>(*text)
                                                        : std::nullopt);
  }();
  return channel;
}

agent::BuildChannelKind build_channel_kind() { return agent::build_channel_kind(build_channel()); }

bool is_developer_channel_build() { return build_channel_kind() == agent::BuildChannelKind::developer; }

bool runs_as_administrator() {
  static const bool admin = [] {
    const bool yes = os::runs_as_administrator();
    if (yes) stage_log_write("computer control", "runs as administrator: the device agent will refuse");
    return yes;
  }();
  return admin;
}

void register_notification_identity() {
  static const bool once = [] {
    if (auto status = register_app_notification_identity(); !status) {
      base::log::for_module("zuvo_hub_lib::platform::notify")
          .info("notifications: this app's identity could not be registered: {}", status.error().message);
    }
    return true;
  }();
  (void)once;
}

}  // namespace zuvo::hub::platform
