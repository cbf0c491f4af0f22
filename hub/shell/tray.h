#pragma once
// The tray icon and its menu as the shell keeps them. Menus are replaced
// whole; clicks come from the desktop (here: from tests) and reach the
// icon's handlers on the main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuvo::hub::shell {

class App;

struct MenuItem {
  enum class Kind { normal, check, separator, submenu };
  Kind kind = Kind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;  // check items only
  std::optional<std::string> accelerator;
  std::vector<MenuItem> items;  // submenus only

  static MenuItem normal(std::string id, std::string text, bool enabled = true,
                         std::optional<std::string> accelerator = std::nullopt);
  static MenuItem check(std::string id, std::string text, bool checked, bool enabled = true);
  static MenuItem separator();
  static MenuItem submenu(std::string text, std::vector<MenuItem> items, bool enabled = true);
};

struct Menu {
  std::vector<MenuItem> items;
};

struct MenuEvent {
  std::string tray_id;
  std::string item_id;
};

enum class MouseButton { left, right, middle };

struct TrayIconEvent {
  enum class Kind { click, double_click, enter, leave };
  std::string tray_id;
  Kind kind = Kind::click;
  MouseButton button = MouseButton::left;
};

struct TrayIconConfig {
  std::string id;
  std::string tooltip;
  std::optional<std::string> icon;  // an icon's name; none: no icon
  Menu menu;
  bool menu_on_left_click = true;
  std::function<void(App&, const MenuEvent&)> on_menu_event;
  std::function<void(App&, const TrayIconEvent&)> on_icon_event;
};

// What App::tray() reads back.
struct TrayState {
  std::string id;
  std::string tooltip;
  std::optional<std::string> icon;
  Menu menu;
  bool menu_on_left_click = true;
  bool menu_open = false;  // opened by the last click that opens the menu
};

// The item with `id` anywhere in the menu, or nullptr.
const MenuItem* find_menu_item(const Menu& menu, const std::string& id);

}  // namespace zuvo::hub::shell
