#pragma once

#include <QColor>
#include <QWidget>

#include "model/viewsettings.h"

namespace paging {

// The colour a view is filled with behind what it draws (a layer's background colour).
void setLayerBackground(QWidget* view, const QColor& color);
QColor layerBackground(const QWidget* view);

// The two colour rules of the layout switcher, by the theme of the settings.
QColor pageColor(const ViewSettings& settings);   // white in the light themes, else the dark background
QColor stripColor(const ViewSettings& settings);  // the dark background in the darkest themes, else white

}  // namespace paging
