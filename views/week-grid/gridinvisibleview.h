#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

// A thin strip above or below a time grid's visible part with one small triangle per item
// that lies wholly out of view, in the item's colour: pointing up in the top strip, down in
// the bottom one. The strip's x = 0 stands 40 pt right of the grid's, past the hour labels.
class WeekGridInvisibleView : public QWidget {
  Q_OBJECT

 public:
  explicit WeekGridInvisibleView(QWidget* parent = nullptr);

  bool isTop = false;
  QList<QColor> items;
  QList<double> itemsOffsetX;  // the item's x in grid coordinates, one per marker
  // Called first in every paint: the owner fills markers it left for the paint.
  std::function<void()> beforePaint;

 protected:
  // Where marker i stands in the strip.
  virtual double markerX(qsizetype i) const { return itemsOffsetX.value(i) - 40; }
  void paintEvent(QPaintEvent* event) override;
};
