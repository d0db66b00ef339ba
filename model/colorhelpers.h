#pragma once

#include <QColor>

// The shared dark background: 29, 34, 41 (33, 33, 33 with reduced transparency,
// a setting the Linux desktops do not offer, so always the first).
QColor darkBackgroundColor();

// Grey for secondary texts: the platform grey under the Darkest themes, else a
// light blue-grey that reads on the lighter backgrounds.
QColor themeGrayColor();
