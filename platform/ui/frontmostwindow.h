#pragma once

#include <cstdint>
#include <optional>

namespace ui {

// The window the user was in before the popover opened, so that closing the
// popover can hand the focus back. Works on X11 through the window manager's
// _NET_ACTIVE_WINDOW; elsewhere (Wayland, headless) it remembers nothing.
class FrontmostWindow {
 public:
  using WindowId = std::uint32_t;

  // The active window now, if the window manager says.
  static std::optional<WindowId> current();
  // Asks the window manager to activate the window; false where it cannot be done.
  static bool activate(WindowId window);
};

}  // namespace ui
