#include <QPainter>
#include <random>

#include "tests/views/week-grid/gridfixture.h"
#include "views/week-grid/timegridpainter.h"

namespace gridtest {
namespace {

// How a grid lands on its pixels: the ratio, the target's pixels, and how far right of a
// whole point the grid starts, as a child widget may.
struct Target {
  const char* name;
  double ratio;
  QImage::Format format;
  double offset;
};

class BoxCacheTest : public GridTest {
 protected:
  // Boxes everywhere and over one another, in opaque colours and see-through ones: half at
  // arbitrary places and sizes, half on eighth points in a few sizes, as laid out grids have
  // them, where boxes alike but for their place or colour meet.
  std::vector<GridPiece> crowdedGrid(unsigned seed, int count) {
    std::mt19937 random(seed);
    const auto between = [&random](double from, double to) {
      return std::uniform_real_distribution<double>(from, to)(random);
    };
    const QColor colours[] = {QColor(198, 234, 252),   QColor(27, 173, 248, 200), QColor(27, 173, 248),
                              QColor(204, 0, 0, 77),   QColor(204, 0, 0),         QColor(52, 170, 80, 26),
                              QColor(255, 149, 0, 128)};
    const QSizeF sizes[] = {{40, 30}, {40.25, 30}, {12.5, 60.75}, {90, 22.5}};
    std::vector<GridPiece> pieces;
    for (int i = 0; i < count; ++i) {
      VMEventPtr item = event(QString("Box %1").arg(i), "2026-03-25T10:00", "2026-03-25T11:00");
      item->lighterColor = colours[random() % std::size(colours)];
      items.push_back(item);
      QRectF rect(between(-20, 400), between(-20, 600), between(1, 90), between(1, 80));
      if (i % 2)
        rect = QRectF(QPointF(std::round(rect.x() * 8) / 8, std::round(rect.y() * 8) / 8),
                      sizes[random() % std::size(sizes)]);
      GridPiece piece;
      piece.rect = rect;
      piece.item = piece.event = item.get();
      pieces.push_back(piece);
    }
    return pieces;
  }

  // The pieces as the grid scrolled down by `scroll` shows them.
  QImage paint(const std::vector<GridPiece>& pieces, const Target& target, double scroll,
               BoxImageCache* boxes) {
    const GridLook look = GridLook::make(GridLook::Grid::week, 0, true, target.ratio);
    QImage image(QSize(400, 300) * target.ratio, target.format);
    image.setDevicePixelRatio(target.ratio);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.translate(target.offset, -scroll);
    paintPieces(p, pieces, look, texts, boxes);
    return image;
  }

  static QString firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y))
          return QString("at %1,%2: %3 against %4")
              .arg(x)
              .arg(y)
              .arg(a.pixel(x, y), 8, 16)
              .arg(b.pixel(x, y), 8, 16);
    return "none";
  }

  std::vector<VMEventPtr> items;
  PieceTextCache texts;
};

TEST_F(BoxCacheTest, copiedBoxesGiveThePixelsOfFilledOnes) {
  const std::vector<GridPiece> pieces = crowdedGrid(7, 300);
  std::vector<GridPiece> placed;
  for (size_t i = 1; i < pieces.size(); i += 2) placed.push_back(pieces[i]);
  const Target targets[] = {
      {"1x", 1, QImage::Format_ARGB32_Premultiplied, 0},
      {"1x, half a point in", 1, QImage::Format_ARGB32_Premultiplied, 0.5},
      {"1x, opaque pixels", 1, QImage::Format_RGB32, 0},
      {"2x", 2, QImage::Format_ARGB32_Premultiplied, 0},
      {"2x, half a point in", 2, QImage::Format_RGB32, 0.5},
      {"2x, a quarter point in", 2, QImage::Format_ARGB32_Premultiplied, 0.25},
      {"1.25x", 1.25, QImage::Format_ARGB32_Premultiplied, 0},
      {"1.5x, half a point in", 1.5, QImage::Format_ARGB32_Premultiplied, 0.5},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    BoxImageCache boxes;
    const QImage filled = paint(pieces, target, 100.25, nullptr);
    const QImage copied = paint(pieces, target, 100.25, &boxes);
    EXPECT_TRUE(copied == filled) << "first paint, " << firstDifference(copied, filled).toStdString();
    for (const double pixels : {1.0, 37.0, -3.0}) {
      const double scroll = 100.25 + pixels / target.ratio;
      const QImage again = paint(pieces, target, scroll, &boxes);
      const QImage direct = paint(pieces, target, scroll, nullptr);
      EXPECT_TRUE(again == direct) << "scrolled by " << pixels << " px, "
                                   << firstDifference(again, direct).toStdString();
    }
    // Scrolled by whole pixels, boxes are the pictures of the paint before. (At arbitrary
    // places, a box's offset from its pixel may round another way after a scroll.)
    BoxImageCache shared;
    paint(placed, target, 100.25, &shared);
    const qsizetype entries = shared.size();
    EXPECT_GT(entries, 0);
    paint(placed, target, 100.25 + 37 / target.ratio, &shared);
    EXPECT_EQ(shared.size(), entries);
    if (target.ratio == 2 && target.offset == 0) {
      const QString folder = QCoreApplication::applicationDirPath() + "/../renders";
      QDir().mkpath(folder);
      copied.save(folder + "/week-boxes-copied.png");
    }
  }
}

TEST_F(BoxCacheTest, theCacheKeepsWithinItsBytesAndDropsWhatPaintsNoLongerUse) {
  const Target target{"1x", 1, QImage::Format_ARGB32_Premultiplied, 0};
  const std::vector<GridPiece> big = crowdedGrid(11, 400), small = crowdedGrid(12, 100);
  const auto bytesOf = [&](const std::vector<GridPiece>& pieces) {
    BoxImageCache boxes(1 << 30);
    paint(pieces, target, 0, &boxes);
    return boxes.bytes();
  };
  const qsizetype bigBytes = bytesOf(big), smallBytes = bytesOf(small);
  ASSERT_GT(bigBytes, 2 * smallBytes);

  // Too small for either grid: what does not fit is filled, the picture is the same.
  BoxImageCache bounded(smallBytes / 2);
  for (int round = 0; round < 3; ++round)
    for (const auto* pieces : {&big, &small}) {
      const QImage copied = paint(*pieces, target, 10, &bounded);
      EXPECT_TRUE(copied == paint(*pieces, target, 10, nullptr)) << "round " << round;
      EXPECT_LE(bounded.bytes(), bounded.maxBytes());
      EXPECT_GT(bounded.size(), 0);
    }

  // Room for both: the big grid's pictures go once four paints have not used them.
  BoxImageCache roomy(2 * (bigBytes + smallBytes));
  paint(big, target, 0, &roomy);
  for (int round = 0; round < 5; ++round) paint(small, target, 0, &roomy);
  EXPECT_EQ(roomy.bytes(), smallBytes);
  roomy.clear();
  EXPECT_EQ(roomy.size(), 0);
  EXPECT_EQ(roomy.bytes(), 0);
}

}  // namespace
}  // namespace gridtest
