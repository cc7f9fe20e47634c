/*
 * Checks control and menu names against a FormDesign, throwing std::invalid_argument that names
 * both the form and the unknown name.
 */
#include "platform/toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace stormcrest {

void RequireKnownControl(const FormDesign& design, std::string_view control) {
  if (control.empty())
    return;
  // One lambda serves both searches, because ControlDesign and MenuItemDesign each have a name
  // field; so a menu item's name passes as a control.
  const auto named = [control](const auto& part) { return part.name == control; };
  if (std::any_of(design.controls.begin(), design.controls.end(), named))
    return;
  for (const MenuDesign& menu : design.menus) {
    if (std::any_of(menu.items.begin(), menu.items.end(), named))
      return;
  }
  throw std::invalid_argument(design.name + " has no control named \"" + std::string(control) +
                              "\"");
}

void RequireKnownMenu(const FormDesign& design, std::string_view menu) {
  // Unlike RequireKnownControl, an empty name gets no pass here.
  const auto named = [menu](const MenuDesign& candidate) { return candidate.name == menu; };
  if (std::none_of(design.menus.begin(), design.menus.end(), named)) {
    throw std::invalid_argument(design.name + " has no menu named \"" + std::string(menu) + "\"");
  }
}

}  // namespace stormcrest
