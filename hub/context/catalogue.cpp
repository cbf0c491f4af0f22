#include "hub/context/catalogue.h"

#include <algorithm>
#include <initializer_list>

namespace zuvo::hub::context {
namespace {

using Names = std::initializer_list<std::string_view>;

struct FamilyTable {
  std::string_view id;
  Names commands;       // every command of the family
  Names default_order;  // the commands whose allow permission is in `default`, in stored order
};

// Commands in alphabetical order; default sets in the shell's stored order.
const FamilyTable kFamilies[] = {
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit",
      "fetch_data_store_identifiers", "identifier", "name", "register_listener",
      "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
      kShellVersionCommand, "supports_multiple_windows", "version"},
     {"version", "name", kShellVersionCommand, "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
      "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
      "is_enabled", "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"core:resources", {"close"}, {"close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
      "webview_position", "webview_show", "webview_size"},
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:window",
     {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
      "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
      "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
      "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
      "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
      "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
      "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
      "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
      "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
      "set_fullscreen", "set_fullscreen_on_monitor", "set_icon", "set_ignore_cursor_events",
      "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon",
      "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
      "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
      "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
      "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible",
      "is_enabled", "title", "current_monitor", "primary_monitor", "monitor_from_point",
      "available_monitors", "cursor_position", "theme", "is_always_on_top", "activity_name",
      "scene_identifier", "internal_toggle_maximize"}},
    {"log", {"log"}, {"log"}},
};

// The umbrella set: every family's default set except the logging plugin's.
const std::string_view kUmbrellaMembers[] = {
    "core:path:default",  "core:event:default",     "core:window:default",
    "core:webview:default", "core:app:default",     "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

struct WindowGrant {
  std::string_view pattern;
  Names permissions;  // full form
};

const WindowGrant kWindowGrants[] = {
    {kMainWindowPattern,
     {"core:default", "core:window:allow-close", "core:window:allow-minimize",
      "core:window:allow-toggle-maximize", "core:window:allow-start-dragging"}},
    {kLaneWindowPattern, {"core:default", "core:window:allow-start-dragging"}},
    {kReportProblemPattern, {"core:default"}},
};

std::string hyphenated(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

PermissionRecord one_command_permission(std::string identifier, std::string_view command,
                                        bool allow) {
  PermissionRecord record;
  record.identifier = std::move(identifier);
  (allow ? record.allowed_commands : record.denied_commands).emplace_back(command);
  return record;
}

FamilyManifest build_family(const FamilyTable& table) {
  FamilyManifest family;
  PermissionSet set{.identifier = "default", .description = "", .members = {}};
  for (auto command : table.default_order) set.members.push_back("allow-" + hyphenated(command));
  family.default_set = std::move(set);
  for (bool allow : {true, false}) {
    for (auto command : table.commands) {
      auto id = (allow ? "allow-" : "deny-") + hyphenated(command);
      family.permissions.emplace(id, one_command_permission(id, command, allow));
    }
  }
  return family;
}

void expand(const Catalogue& catalogue, std::string_view family_id, std::string_view identifier,
            std::vector<std::string>& out, int depth) {
  if (depth > 8) return;  // sets name sets; fixed data never nests this deep
  const auto family = catalogue.find(family_id);
  if (family == catalogue.end()) return;
  const FamilyManifest& manifest = family->second;
  const PermissionSet* set = nullptr;
  if (identifier == "default" && manifest.default_set) {
    set = &*manifest.default_set;
  } else if (auto it = manifest.permission_sets.find(std::string(identifier));
             it != manifest.permission_sets.end()) {
    set = &it->second;
  }
  if (set) {
    for (const auto& member : set->members) {
      // A member in full form names another family's permission or set.
      const auto colon = member.rfind(':');
      if (colon == std::string::npos) {
        expand(catalogue, family_id, member, out, depth + 1);
      } else {
        expand(catalogue, std::string_view(member).substr(0, colon),
               std::string_view(member).substr(colon + 1), out, depth + 1);
      }
    }
    return;
  }
  if (auto it = manifest.permissions.find(std::string(identifier)); it != manifest.permissions.end()) {
    for (const auto& command : it->second.allowed_commands) {
      out.push_back(command_name(family_id, command));
    }
  }
}

}  // namespace

std::string command_name(std::string_view family, std::string_view command) {
  if (family.starts_with("core:")) family.remove_prefix(5);
  return "plugin:" + std::string(family) + "|" + std::string(command);
}

Catalogue build_catalogue() {
  Catalogue catalogue;
  FamilyManifest umbrella;
  umbrella.default_set = PermissionSet{.identifier = "default", .description = "", .members = {}};
  for (auto member : kUmbrellaMembers) umbrella.default_set->members.emplace_back(member);
  catalogue.emplace("core", std::move(umbrella));
  for (const auto& table : kFamilies) catalogue.emplace(std::string(table.id), build_family(table));
  return catalogue;
}

std::vector<std::string> commands_of(const Catalogue& catalogue, std::string_view permission) {
  std::vector<std::string> out;
  const auto colon = permission.rfind(':');
  if (colon == std::string_view::npos) return out;
  expand(catalogue, permission.substr(0, colon), permission.substr(colon + 1), out, 0);
  return out;
}

base::Result<GrantTable> build_grant_table(const Catalogue& catalogue) {
  GrantTable table;
  for (const auto& grant : kWindowGrants) {
    for (auto permission : grant.permissions) {
      for (const auto& command : commands_of(catalogue, permission)) {
        auto& entries = table[command];
        const bool present = std::ranges::any_of(entries, [&](const GrantEntry& e) {
          return e.window_patterns.front().text() == grant.pattern;
        });
        if (present) continue;
        // Each entry compiles its own pattern, as the shell builds them.
        auto pattern = LabelPattern::parse(grant.pattern);
        if (!pattern) return std::unexpected(pattern.error());
        entries.push_back(GrantEntry{.context = {}, .window_patterns = {*std::move(pattern)},
                                     .webview_patterns = {}, .scope = std::nullopt});
      }
    }
  }
  return table;
}

}  // namespace zuvo::hub::context
