#pragma once

#include <QPalette>
#include <functional>
#include <utility>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace panels {

// The pop-over look: dark for the darkest themes, light for every other (the dark themes
// keep light pop-overs, as the editors they open from do).
bool popoverIsDark();
QPalette popoverPalette(bool dark);
// Gives a panel and its children the pop-over look of the current theme.
void applyPopoverLook(QWidget& panel);

// Cancel and OK at the end of a panel's layout, OK the default; answers (OK, Cancel).
std::pair<QPushButton*, QPushButton*> addOkAndCancel(QBoxLayout& layout, std::function<void()> ok,
                                                     std::function<void()> cancel);

}  // namespace panels
