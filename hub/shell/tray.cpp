#include "hub/shell/tray.h"

#include <utility>

namespace zuvo::hub::shell {
namespace {

const MenuItem* find_in(const std::vector<MenuItem>& items, const std::string& id) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::submenu) {
      if (const MenuItem* found = find_in(item.items, id)) return found;
    } else if (item.kind != MenuItem::Kind::separator && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

MenuItem MenuItem::normal(std::string id, std::string text, bool enabled,
                          std::optional<std::string> accelerator) {
  return {Kind::normal, std::move(id), std::move(text), enabled, false, std::move(accelerator), {}};
}

MenuItem MenuItem::check(std::string id, std::string text, bool checked, bool enabled) {
  return {Kind::check, std::move(id), std::move(text), enabled, checked, std::nullopt, {}};
}

MenuItem MenuItem::separator() { return {Kind::separator, {}, {}, true, false, std::nullopt, {}}; }

MenuItem MenuItem::submenu(std::string text, std::vector<MenuItem> items, bool enabled) {
  return {Kind::submenu, {}, std::move(text), enabled, false, std::nullopt, std::move(items)};
}

const MenuItem* find_menu_item(const Menu& menu, const std::string& id) {
  return find_in(menu.items, id);
}

}  // namespace zuvo::hub::shell
