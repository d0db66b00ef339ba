#pragma once

#include "platform/maps/mapwidget.h"

namespace panels {

class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  virtual void mapViewDidPick(double latitude, double longitude) = 0;
};

// The small map under a location field: a click that is no drag drops the one pin at the
// clicked point and reports its coordinate to the owner.
class MapView : public maps::MapWidget {
  Q_OBJECT

 public:
  explicit MapView(maps::MapService* service, QWidget* parent = nullptr);

  MapViewDelegate* customdelegate = nullptr;
  bool mouseMoved = false;
  // The region of the first finished rendering; its centre is invalid until then.
  maps::Region defaultRegion;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void mapViewDidFinishRenderingMap(bool fullyRendered);
};

}  // namespace panels
