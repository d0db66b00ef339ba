#pragma once

class QWidget;

namespace focuswheel {

// A control that steps its value under the wheel (a pop-up, a date, time or number field)
// steps only while it has the keyboard focus. Without it, the wheel passes on to what the
// control sits in, so scrolling a page never edits a field the user did not pick, and the
// wheel gives no control the focus.
void stepOnlyWhenFocused(QWidget* control);

// The same for every such control inside `root` (combo boxes and spin boxes).
void stepOnlyWhenFocusedBelow(QWidget* root);

}  // namespace focuswheel
