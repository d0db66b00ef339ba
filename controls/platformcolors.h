#pragma once

#include <QColor>

// The named greys the controls' first values are given in, as fractions of white.
namespace platformcolors {
inline QColor gray() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }
inline QColor darkGray() { return QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f); }
inline QColor lightGray() { return QColor::fromRgbF(2 / 3.0f, 2 / 3.0f, 2 / 3.0f); }
inline QColor purple() { return QColor::fromRgbF(0.5f, 0.0f, 0.5f); }
inline QColor orange() { return QColor::fromRgbF(1.0f, 0.5f, 0.0f); }
}  // namespace platformcolors
