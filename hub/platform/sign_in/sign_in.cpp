#include "hub/platform/sign_in/sign_in.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf.h"
#include "desktop/identity/clerk_hosted/identity_config.h"
#include "hub/context/app_identity.h"
#include "hub/platform/build_channel.h"
#include "hub/platform/command/command_runtime.h"
#include "hub/platform/sign_in/callback_scheme.h"
#include "hub/platform/sign_in/signed_in_session.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/files/known_folders.h"
#include "os/process/process_facts.h"
#include "os/registry/registry.h"

namespace zuvo::hub::platform {
namespace {

using base::ascii_lower;
using context::kAppIdentifier;

// The callback's shape for the stage log: never its state value or code.
std::string callback_shape(std::string_view url) {
  const auto hash = url.find('#');
  const bool fragment = hash != std::string_view::npos;
  std::string_view rest = url.substr(0, hash);
  const auto question = rest.find('?');
  std::string_view left = rest.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view{} : rest.substr(question + 1);

  std::vector<std::string> keys;
  std::optional<std::size_t> state_length;
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    std::string_view key = piece.substr(0, eq);
    if (key == "state") state_length = eq == std::string_view::npos ? 0 : piece.size() - eq - 1;
    // Cut by characters, so a key never ends inside a UTF-8 sequence.
    if (keys.size() < 12) {
      std::size_t bytes = 0, chars = 0;
      while (bytes < key.size() && chars < 40) {
        ++chars;
        ++bytes;
        while (bytes < key.size() && (static_cast<unsigned char>(key[bytes]) & 0xC0) == 0x80) ++bytes;
      }
      keys.emplace_back(key.substr(0, bytes));
    }
  }
  std::string lower_left = ascii_lower(left);
  if (lower_left.size() > 60) lower_left.resize(60);
  std::string joined;
  for (const auto& k : keys) joined += (joined.empty() ? "" : ",") + k;
  return fmt::format("left={} keys={} fragment={} state_length={}", lower_left, keys.empty() ? "none" : joined,
                     fragment, state_length ? std::to_string(*state_length) : "none");
}

}  // namespace

void start_sign_in(shell::App& app) {
  const auto log = base::log::for_module("zuvo_hub_lib::platform::sign_in");
  std::optional<desktop::identity::IdentityConfig> config;
  const auto exe = os::own_executable_path();
  if (exe) {
    std::ifstream in(exe->parent_path() / desktop::identity::kIdentityConfigFileName, std::ios::binary);
    if (in) config = desktop::identity::read_identity_config(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Start-up's stage sequence keeps its "sign-in store" line also when sign-in is not available.
  if (!config) {
    log.warn("sign-in unavailable: identity-config.json is missing or invalid");
    stage_log_write("sign-in store", "state=unavailable");
    return;
  }
  auto folders = os::known_folders_from_environment();
  const auto folder = identity_folder();
  auto key_file = folders ? os::user_key_file(*folders, kAppIdentifier)
                          : base::Result<std::filesystem::path>(std::unexpected(folders.error()));
  if (!folder || !key_file) {
    stage_log_write("sign-in store", "state=unavailable");
    return;
  }
  SignInOptions options{.config = std::move(*config),
                        .identity_folder = *folder,
                        .protect = os::make_user_protected_store(*key_file)};
  options.changed = [app](const nlohmann::json& status) mutable {
    (void)app.emit(std::string(kSignInEvent), status);
  };
  (void)set_sign_in_context(SignIn::open(std::move(options)));

  // Rewritten at every start, so that the callback always reaches the program that runs now.
  base::Status registered = exe ? base::ok() : base::Status(std::unexpected(exe.error()));
  if (registered) {
    auto hive_file = os::user_registry_file(*folders, kAppIdentifier);
    registered = hive_file ? register_callback_scheme(*os::make_file_registry(*hive_file), *exe)
                           : base::Status(std::unexpected(hive_file.error()));
  }
  if (!registered) log.warn("the sign-in callback could not be registered: {}", registered.error().message);

  // A callback URL may be among this launch's own arguments (the hub was not running).
  handle_sign_in_callback_arguments(app, program_arguments());
}

void handle_sign_in_callback_arguments(shell::App&, const std::vector<std::string>& args) {
  const auto found = std::ranges::find_if(
      args, [](const std::string& a) { return ascii_lower(a).starts_with("zuvo-dev://"); });
  if (found == args.end()) return;
  auto sign_in = sign_in_context();
  std::string second = "sign_in=unavailable";
  if (sign_in) {
    second = sign_in->record_detail();
  }
  stage_log_write("sign-in callback", "received " + callback_shape(*found) + " " + second);
  if (!sign_in) return;
  post_blocking_job([sign_in, url = *found] { (void)sign_in->complete_sign_in(url); });
}

std::optional<DeveloperAccess> startup_developer_access(shell::App&) { return std::nullopt; }

bool developer_access_blocked() {
  // No developer check can pass while nobody can sign in.
  return is_developer_channel_build();
}

shell::Plugin developer_build_plugin() {
  return shell::Plugin{
      .name = "zuvo-developer-build",
      .init_scripts = {fmt::format("window.__ZUVO_DEVELOPER_BUILD__ = {};", is_developer_channel_build())},
      .setup = {},
      .on_command = {},
  };
}

void start_account(shell::App&) {}

namespace {

std::mutex g_check_mu;
std::optional<DeveloperCheckState> g_check_state;

}  // namespace

nlohmann::json developer_check_json(std::optional<DeveloperCheckState> state) {
  if (!state) return nullptr;
  switch (*state) {
    case DeveloperCheckState::checking: return "checking";
    case DeveloperCheckState::failed: return "failed";
    case DeveloperCheckState::not_team: return "notTeam";
  }
  return nullptr;
}

std::string_view developer_check_log_text(DeveloperCheckState state) {
  switch (state) {
    case DeveloperCheckState::checking: return "Checking";
    case DeveloperCheckState::failed: return "Failed";
    case DeveloperCheckState::not_team: return "NotTeam";
  }
  return "";
}

std::optional<DeveloperCheckState> developer_check_state() {
  std::lock_guard lock(g_check_mu);
  return g_check_state;
}

void set_developer_check_state(shell::App& app, std::optional<DeveloperCheckState> state) {
  {
    std::lock_guard lock(g_check_mu);
    g_check_state = state;
  }
  (void)app.emit(std::string(kDeveloperCheckEvent), developer_check_json(state));
}

void reset_developer_check(shell::App& app) {
  if (developer_access_blocked()) set_developer_check_state(app, DeveloperCheckState::checking);
}

SessionLookup current_session() {
  auto sign_in = sign_in_context();
  return sign_in ? sign_in->current_session() : SessionLookup{};
}

std::optional<DeveloperCheckState> developer_check_outcome(const SessionLookup& now,
                                                           const std::optional<SessionKey>& checked, TeamAnswer team,
                                                           bool saved, bool blocked) {
  bool current = false;
  if (checked) {
    if (now.kind != SessionLookupKind::signed_in) return std::nullopt;
    current = now.key == checked;
  } else {
    current = now.kind != SessionLookupKind::nobody;
  }
  if (!current || !blocked) return std::nullopt;
  switch (team) {
    case TeamAnswer::unknown: return DeveloperCheckState::failed;
    case TeamAnswer::not_team: return DeveloperCheckState::not_team;
    case TeamAnswer::team:
      if (saved) return std::nullopt;
      return DeveloperCheckState::failed;
  }
  return std::nullopt;
}

void report_developer_check(shell::App& app, const std::optional<SessionKey>& key, TeamAnswer team, bool saved) {
  const auto state = developer_check_outcome(current_session(), key, team, saved, developer_access_blocked());
  if (!state) return;
  stage_log_write("developer access", "team screen: " + std::string(developer_check_log_text(*state)));
  set_developer_check_state(app, state);
}

void developer_check_retry(shell::App&) {
  // Nobody is signed in: nothing to check again.
}

}  // namespace zuvo::hub::platform
