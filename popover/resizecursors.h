#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

#include "popover/popoverresize.h"

namespace popover {

// The program's own resize cursors, hot spot (9, 9) from the image's top left. A new
// cursor on every call, drawn at the scale of the screen (1 to 3).
QCursor resizeCursor(ResizeCursor kind, qreal devicePixelRatio);
// The image behind a cursor at one scale; null when the image is missing.
QPixmap resizeCursorPixmap(ResizeCursor kind, int scale);
QString resizeCursorImageName(ResizeCursor kind);

}  // namespace popover
