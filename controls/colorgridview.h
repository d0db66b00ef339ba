#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "controls/colorbutton.h"

// The palette of a colour button's pop-up. It keeps no colours of its own: every
// colour, title, size and flag is read from the button whenever it draws or hit-tests.
class JXColorGridView : public QWidget {
  Q_OBJECT
 public:
  struct Selection {
    qreal x;
    qreal y;
    QColor color;
  };

  JXColorGridView(JXColorButton* parent, const QRectF& frame, QWidget* container = nullptr);

  JXColorButton* parentButton() const { return parent_; }
  JXColorGridViewSelectionType menuSelectionState() const { return menuSelectionState_; }
  std::optional<QColor> selectedColor() const { return selectedColor_; }
  std::optional<Selection> selection() const { return selection_; }

  // Geometry, from the button's current numbers.
  qreal rowHeight() const;
  QPointF boxOrigin(int row, int column) const;
  qreal customRowTop() const;
  QPointF customBoxOrigin() const;
  qreal titleX() const;

  // Runs the pointer rule for a point in the view's coordinates.
  void hitTest(QPointF point);

  // A title with no-break spaces and hyphens, so it never wraps.
  static QString nonBreakingTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setStrokeStyle(QPainter& painter, bool selected) const;
  void drawTitle(QPainter& painter, const QString& title, bool selected, qreal y) const;
  QSizeF titleSize(const QString& title) const;
  void drawBox(QPainter& painter, const QColor& color, bool selected, qreal x, qreal y) const;
  QColor textColor() const;

  QPointer<JXColorButton> parent_;
  bool canSelect_ = false;
  QFont menuFont_;
  std::optional<QColor> selectedColor_;
  std::optional<QColor> selectedColor1_;  // the colour under the pointer when the button went down
  bool moveColor_ = false;
  std::optional<QPointF> mouse_;
  JXColorGridViewSelectionType menuSelectionState_ = JXColorGridViewSelectionType::colorGridSelection;
  std::optional<Selection> selection_;
};
