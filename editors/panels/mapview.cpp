/*
 * Tells clicks from drags on the map: a press clears mouseMoved, a move with the left button held
 * sets it, and the release picks a place only if it is still clear. The old pins go before the new
 * one is added, and the delegate hears of it last.
 */
#include "editors/panels/mapview.h"

#include <QMouseEvent>

namespace panels {

MapView::MapView(maps::MapService* service, QWidget* parent) : maps::MapWidget(service, parent) {
  connect(this, &MapWidget::renderingFinished, this,
          [this](bool fully) { mapViewDidFinishRenderingMap(fully); });
}

void MapView::mousePressEvent(QMouseEvent* event) {
  MapWidget::mousePressEvent(event);
  mouseMoved = false;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  MapWidget::mouseMoveEvent(event);
  if (event->buttons() & Qt::LeftButton) mouseMoved = true;
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  MapWidget::mouseReleaseEvent(event);
  if (mouseMoved || !customdelegate) return;
  const maps::Coordinate picked = coordinateAt(event->position());
  removeAllAnnotations();
  addAnnotation(picked);
  customdelegate->mapViewDidPick(picked.latitude, picked.longitude);
}

void MapView::mapViewDidFinishRenderingMap(bool) {
  if (!maps::isValid(defaultRegion.center)) defaultRegion = region();
}

}  // namespace panels
