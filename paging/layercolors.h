#pragma once

#include <QColor>
#include <QWidget>

namespace paging {

// The colour a view is filled with behind what it draws (a layer's background colour).
void setLayerBackground(QWidget* view, const QColor& color);
QColor layerBackground(const QWidget* view);

// The two colour rules of the layout switcher, by the current theme.
QColor pageColor();   // white in the light themes, else the dark background
QColor stripColor();  // the dark background in the darkest themes, else white

}  // namespace paging
