#include "hub/lib/routes/command_tables.h"
#include "hub/lib/routes/routers.h"

#include <array>

namespace zuvo::hub {
namespace {

using enum CommandWay;

// The assistant: 39 tasks.
constexpr auto kAgentCommands = std::to_array<CommandEntry>({
    {"agent_account_connect", task},
    {"agent_accounts", task},
    {"agent_ask_zuvo_keys", task},
    {"agent_ask_zuvo_shortcut_record", task},
    {"agent_ask_zuvo_shortcut_record_stop", task},
    {"agent_ask_zuvo_shortcut_remove", task},
    {"agent_ask_zuvo_shortcut_state", task},
    {"agent_ask_zuvo_shortcut_use_default", task},
    {"agent_attention", task},
    {"agent_available", task},
    {"agent_computer_control", task},
    {"agent_computer_control_set", task},
    {"agent_connection_status", task},
    {"agent_developer_host", task},
    {"agent_developer_renew", task},
    {"agent_developer_server", task},
    {"agent_guide_ask", task},
    {"agent_guide_sound", task},
    {"agent_page_cover", task},
    {"agent_page_place", task},
    {"agent_page_reloading", task},
    {"agent_page_show_tab", task},
    {"agent_page_tab", task},
    {"agent_page_tabs", task},
    {"agent_pill_reloading", task},
    {"agent_read_aloud_clipboard", task},
    {"agent_read_aloud_language", task},
    {"agent_read_aloud_shortcut_record", task},
    {"agent_read_aloud_shortcut_record_stop", task},
    {"agent_read_aloud_speed", task},
    {"agent_read_aloud_state", task},
    {"agent_read_aloud_stop", task},
    {"agent_read_aloud_toggle_pause", task},
    {"agent_set_speech_voice_and_preview", task},
    {"agent_settings_unread", task},
    {"agent_show_settings_tab", task},
    {"agent_stop_voice_preview", task},
    {"agent_voice_mode", task},
    {"agent_voice_mode_set", task},
});

static_assert(kAgentCommands.size() == 39);
static_assert(names_strictly_ascending(kAgentCommands));
static_assert(names_start_with(kAgentCommands, "agent_"));

}  // namespace

CommandTable agent_command_table() { return kAgentCommands; }

bool route_agent_command(shell::App& app, shell::CommandCall& call) {
  return route_by_table(kAgentCommands, app, call);
}

}  // namespace zuvo::hub
