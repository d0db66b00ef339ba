/*
 * Shows a map of tiles with pins, which can be dragged and zoomed with the wheel. The view is just
 * a centre and a zoom level; the visible tiles and the places of pins are worked out from these
 * and the widget's size. A change of view goes through requestTiles(), which asks the service for
 * tiles not yet held, and each answer comes back through tileDone(), which repaints and reports
 * once when nothing is loading any more. Painting uses only the tiles already in memory.
 */
#include "platform/maps/mapwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include "platform/foundation/localization.h"

namespace maps {
namespace {

// The side at which a tile is drawn, whatever its image measures. It must equal the 256 in
// worldPixel(), or tiles and pins would drift apart.
constexpr int kTileSize = 256;

// Draws a pin whose point is exactly at `tip`: up the left side, a half circle of radius 9 over
// the top, and down the right side, 28 pixels high in all. The white dot sits at the centre of
// that circle.
void drawPin(QPainter& painter, QPointF tip) {
  QPainterPath pin;
  pin.moveTo(tip);
  pin.cubicTo(tip + QPointF(-3, -7), tip + QPointF(-9, -12), tip + QPointF(-9, -19));
  pin.arcTo(QRectF(tip.x() - 9, tip.y() - 28, 18, 18), 180, -180);
  pin.cubicTo(tip + QPointF(9, -12), tip + QPointF(3, -7), tip);
  painter.setPen(QPen(QColor(150, 20, 20), 1));
  painter.setBrush(QColor(230, 60, 50));
  painter.drawPath(pin);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(tip + QPointF(0, -19), 3.5, 3.5);
}

}  // namespace

MapWidget::MapWidget(MapService* service, QWidget* parent) : QWidget(parent), service_(service) {
  setMinimumSize(64, 64);
  // Move events then come only while a button is held, which is all that dragging needs.
  setMouseTracking(false);
}

// The tile callbacks capture this widget, so the ones still waiting must be cancelled before it
// goes.
MapWidget::~MapWidget() {
  if (service_)
    for (MapService::Ticket ticket : std::as_const(loading_)) service_->cancel(ticket);
}

// An invalid centre leaves the view as it was; a zoom out of range is brought to the nearest
// limit.
void MapWidget::setCenter(Coordinate center, int zoom) {
  if (!isValid(center)) return;
  center_ = center;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  requestTiles();
  update();
}

Region MapWidget::region() const {
  const Coordinate topLeft = coordinateAt({0, 0});
  const Coordinate bottomRight = coordinateAt(QPointF(width(), height()));
  return {center_, std::abs(topLeft.latitude - bottomRight.latitude),
          std::abs(bottomRight.longitude - topLeft.longitude)};
}

// Picks the closest zoom at which the region's north-west and south-east corners both fit the
// widget's present size. A span of 1° of longitude is 364 pixels at zoom 9 and 728 at zoom 10, so
// a 400-pixel width takes 9 if the height fits too. Without a span the closest zoom is used; a
// region too large for any gets the widest.
void MapWidget::setRegion(const Region& region) {
  if (!isValid(region.center)) return;
  int zoom = kMaxZoom;
  if (region.latitudeDelta > 0 || region.longitudeDelta > 0) {
    for (; zoom > kMinZoom; --zoom) {
      const QPointF a = worldPixel({region.center.latitude + region.latitudeDelta / 2,
                                    region.center.longitude - region.longitudeDelta / 2},
                                   zoom);
      const QPointF b = worldPixel({region.center.latitude - region.latitudeDelta / 2,
                                    region.center.longitude + region.longitudeDelta / 2},
                                   zoom);
      if (b.x() - a.x() <= width() && b.y() - a.y() <= height()) break;
    }
  }
  setCenter(region.center, zoom);
}

// The widget's top left corner in world pixels, the offset between widget and world for tiles,
// pins and the mouse alike. It can be negative when the view reaches past the edge of the world.
QPointF MapWidget::topLeftWorld() const {
  return worldPixel(center_, zoom_) - QPointF(width() / 2.0, height() / 2.0);
}

Coordinate MapWidget::coordinateAt(QPointF point) const {
  return maps::coordinateAt(topLeftWorld() + point, zoom_);
}

QPointF MapWidget::pointAt(Coordinate coordinate) const {
  return worldPixel(coordinate, zoom_) - topLeftWorld();
}

void MapWidget::addAnnotation(Coordinate coordinate) {
  annotations_ << coordinate;
  update();
}

void MapWidget::removeAllAnnotations() {
  annotations_.clear();
  update();
}

// One visible tile in memory is enough to show the map; the gaps stay in the background colour.
bool MapWidget::showsPlaceholder() const {
  const QList<TileKey> keys = visibleTiles();
  return !service_ ||
         std::none_of(keys.begin(), keys.end(), [&](const TileKey& key) { return tiles_.contains(key); });
}

// Rows are cut off at the poles, but columns are not cut at the date line: x may be negative or
// past the last column. The key keeps that unwrapped x because it says where the tile is drawn.
QList<MapWidget::TileKey> MapWidget::visibleTiles() const {
  QList<TileKey> keys;
  if (width() <= 0 || height() <= 0) return keys;
  const QPointF origin = topLeftWorld();
  const int count = 1 << zoom_;
  const int firstY = std::max(0, int(std::floor(origin.y() / kTileSize)));
  const int lastY = std::min(count - 1, int(std::floor((origin.y() + height()) / kTileSize)));
  for (int y = firstY; y <= lastY; ++y)
    for (int x = int(std::floor(origin.x() / kTileSize)); x * kTileSize < origin.x() + width(); ++x)
      keys << TileKey{zoom_, x, y};
  return keys;
}

// Starts a new round that ends in one renderingFinished signal. Without a service the signal is
// posted, so it does not fire inside the caller; after several calls in a row the flag lets only
// the first posted one through.
void MapWidget::requestTiles() {
  renderReported_ = false;
  if (!service_) {
    QTimer::singleShot(0, this, [this] {
      if (!renderReported_) {
        renderReported_ = true;
        Q_EMIT renderingFinished(false);
      }
    });
    return;
  }
  if (tileBytes_ > kMaxTileBytes) dropTilesOffScreen();
  const int count = 1 << zoom_;
  for (const TileKey& key : visibleTiles()) {
    if (tiles_.contains(key) || loading_.contains(key) || failed_.contains(key)) continue;
    // Brings a column past the date line back into the world: at zoom 2, with 4 columns, x = -1
    // becomes 3. The added count is needed because % keeps the sign in C++.
    const int wrappedX = ((key.x % count) + count) % count;
    // Relies on the service answering later: if the callback ran inside tile(), the key would be
    // entered after its removal and the round would never end.
    loading_.insert(key,
                    service_->tile(key.zoom, wrappedX, key.y, [this, key](std::expected<QImage, Error> tile) {
                      loading_.remove(key);
                      if (tile) {
                        // A key not yet held gives a null image of 0 bytes, so a new tile adds its
                        // full size and a replaced one only the difference.
                        tileBytes_ += tile->sizeInBytes() - tiles_.value(key).sizeInBytes();
                        tiles_.insert(key, *tile);
                      }
                      tileDone(key, tile.has_value());
                    }));
  }
  // Nothing is on its way, so no answer would end the round; it is ended from the event loop
  // instead. The empty key is not used, since it counts only for a failure.
  if (loading_.isEmpty()) QTimer::singleShot(0, this, [this] { tileDone({}, true); });
}

// Frees the tiles outside the view and keeps tileBytes_ in step. Visible tiles stay even if they
// alone exceed the limit, or they would be loaded again at once.
void MapWidget::dropTilesOffScreen() {
  const QList<TileKey> keys = visibleTiles();
  const QSet<TileKey> visible(keys.begin(), keys.end());
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (visible.contains(it.key())) {
      ++it;
      continue;
    }
    tileBytes_ -= it->sizeInBytes();
    it = tiles_.erase(it);
  }
}

void MapWidget::tileDone(TileKey key, bool ok) {
  if (!ok) failed_.insert(key);
  update();
  // The report waits for the last tile on its way, also one that has meanwhile left the view.
  if (!loading_.isEmpty() || renderReported_) return;
  renderReported_ = true;
  const QList<TileKey> keys = visibleTiles();
  Q_EMIT renderingFinished(
      std::all_of(keys.begin(), keys.end(), [&](const TileKey& k) { return tiles_.contains(k); }));
}

// Paints from back to front: background, tiles, pins, and the attribution last so that nothing
// covers it. Pins and attribution are drawn over the placeholder too.
void MapWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  if (showsPlaceholder()) {
    painter.fillRect(bounds, QColor(229, 227, 223));
    painter.setPen(QColor(120, 120, 120));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(bounds, Qt::AlignCenter, foundation::tr("Map unavailable"));
  } else {
    painter.fillRect(bounds, QColor(229, 227, 223));
    const QPointF origin = topLeftWorld();
    for (const TileKey& key : visibleTiles())
      if (const auto tile = tiles_.constFind(key); tile != tiles_.cend())
        painter.drawImage(
            QRectF(key.x * kTileSize - origin.x(), key.y * kTileSize - origin.y(), kTileSize, kTileSize),
            *tile);
  }
  for (const Coordinate& annotation : std::as_const(annotations_)) drawPin(painter, pointAt(annotation));
  if (service_ && !service_->settings().attribution.isEmpty()) {
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const QString text = service_->settings().attribution;
    const QRectF textRect = painter.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
    const QRectF box(bounds.right() - textRect.width(), bounds.bottom() - textRect.height(), textRect.width(),
                     textRect.height());
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(box, Qt::AlignCenter, text);
  }
}

void MapWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  const QPointF delta = event->position() - *dragFrom_;
  dragFrom_ = event->position();
  // The centre moves against the pointer so that the ground follows it: 10 pixels to the right
  // take 10 from the centre's x. As dragFrom_ is renewed at each event, delta is only the latest
  // step.
  center_ = maps::coordinateAt(worldPixel(center_, zoom_) - delta, zoom_);
  requestTiles();
  update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent*) { dragFrom_.reset(); }

void MapWidget::wheelEvent(QWheelEvent* event) {
  // One notch of a usual wheel is 120 units and changes the zoom by one level; setCenter() keeps
  // it within the limits.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) setCenter(center_, zoom_ + steps);
}

// The centre stays put, so a larger widget uncovers tiles at its edges that were not asked for
// before.
void MapWidget::resizeEvent(QResizeEvent*) { requestTiles(); }

}  // namespace maps
