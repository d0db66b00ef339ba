#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "platform/maps/mapitem.h"
#include "platform/maps/mapservice.h"

namespace maps {

// A slippy map of the tile service: a centre and a zoom level, point annotations drawn as
// pins, panning by drag and zoom by wheel, and the attribution line the service requires.
// Where no tile can be had (offline) it shows a plain placeholder.
class MapWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 18;
  // Bytes of decoded tiles kept in memory: a small map shows a dozen of 256 KB each.
  static constexpr qsizetype kMaxTileBytes = 32 * 1024 * 1024;

  explicit MapWidget(MapService* service, QWidget* parent = nullptr);
  ~MapWidget() override;

  Coordinate centerCoordinate() const { return center_; }
  int zoom() const { return zoom_; }
  void setCenter(Coordinate center, int zoom);
  // The shown region; setting one picks the largest zoom that shows all of it.
  Region region() const;
  void setRegion(const Region& region);

  Coordinate coordinateAt(QPointF point) const;
  QPointF pointAt(Coordinate coordinate) const;

  const QList<Coordinate>& annotations() const { return annotations_; }
  void addAnnotation(Coordinate coordinate);
  void removeAllAnnotations();

  // True once a tile of the present view failed and none of it could be drawn.
  bool showsPlaceholder() const;
  // The bytes of the decoded tiles it keeps; bounded, dropping those off screen first.
  qsizetype tileCacheBytes() const { return tileBytes_; }

 Q_SIGNALS:
  // Every tile of the view has arrived or failed; `fullyRendered` when none failed.
  void renderingFinished(bool fullyRendered);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TileKey {
    int zoom, x, y;
    bool operator==(const TileKey&) const = default;
  };
  friend size_t qHash(const TileKey& key, size_t seed) { return qHashMulti(seed, key.zoom, key.x, key.y); }

  QList<TileKey> visibleTiles() const;
  void requestTiles();
  void tileDone(TileKey key, bool ok);
  void dropTilesOffScreen();
  QPointF topLeftWorld() const;

  QPointer<MapService> service_;
  Coordinate center_{51.5074, -0.1278};
  int zoom_ = 14;
  QList<Coordinate> annotations_;
  QHash<TileKey, QImage> tiles_;
  qsizetype tileBytes_ = 0;
  QSet<TileKey> failed_;
  QHash<TileKey, MapService::Ticket> loading_;
  bool renderReported_ = false;
  std::optional<QPointF> dragFrom_;
};

}  // namespace maps
