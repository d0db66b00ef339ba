/*
 * Sets and reads a view's fill colour, through a paging strip's own property or else the palette's
 * Window role, and picks page and strip colours by theme.
 */
#include "paging/layercolors.h"

#include "model/colorhelpers.h"
#include "paging/pagingview.h"

namespace paging {

void setLayerBackground(QWidget* view, const QColor& color) {
  if (!view) return;
  if (auto* strip = qobject_cast<PagingView*>(view)) return strip->setBackgroundColor(color);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, color);
  view->setPalette(palette);
  // Without this a plain child widget would not paint its Window colour.
  view->setAutoFillBackground(true);
}

QColor layerBackground(const QWidget* view) {
  if (auto* strip = qobject_cast<const PagingView*>(view)) return strip->backgroundColor();
  return view->palette().color(QPalette::Window);
}

// A theme neither light nor darkest gets a dark page but a white strip.
QColor pageColor(const ViewSettings& settings) {
  return settings.light() ? QColor(Qt::white) : darkBackgroundColor();
}
QColor stripColor(const ViewSettings& settings) {
  return settings.darkest() ? darkBackgroundColor() : QColor(Qt::white);
}

}  // namespace paging
