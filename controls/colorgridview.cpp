/*
 * Draws the palette of a colour button and turns pointer events into choices: an optional default
 * row on top, the grid of boxes, and an optional custom row at the bottom. hitTest is the centre
 * of it: presses and moves run it, and it records the row or box under the pointer, which
 * paintEvent then marks and mouseReleaseEvent reports to the button. A press on a box that then
 * moves is a drag, which recolours boxes through the button instead of choosing one. Drawing and
 * hit-testing share the same geometry helpers, so what is marked is what is hit.
 */
#include "controls/colorgridview.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "model/colortag.h"

using Type = JXColorGridViewSelectionType;

// The container is the Qt parent, while the button is only watched through a QPointer, which turns
// null when the button is destroyed.
JXColorGridView::JXColorGridView(JXColorButton* parent, const QRectF& frame, QWidget* container)
    : QWidget(container), parent_(parent) {
  menuFont_ = QApplication::font("QMenu");
  menuFont_.setPixelSize(13);
  setGeometry(frame.toRect());
  // Without tracking, moves would arrive only while a button is held, and nothing would be marked
  // on hover.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

// This and the other geometry helpers use parent_ unchecked, so they may be called only while the
// button exists; paintEvent and hitTest test that first. A margin of 4 and a box height of 12 give
// a row of 20.
qreal JXColorGridView::rowHeight() const { return 2 * parent_->verticalMargin() + parent_->boxHeight(); }

// Without the default row the boxes move up into its place, so they never run
// into the custom row of the shorter pop-up.
QPointF JXColorGridView::boxOrigin(int row, int column) const {
  // With margin 4, box height 12, spacing 3 and the default row shown, row 1 starts at 15 + 20 + 4
  // = 39.
  const qreal top = parent_->usesDefaultColor() ? rowHeight() : 0;
  return QPointF(
      column * (parent_->boxWidth() + parent_->horizontalBoxSpacing()) + parent_->horizontalMargin(),
      row * (parent_->boxHeight() + parent_->verticalBoxSpacing()) + top + parent_->verticalMargin());
}

// Measured from the bottom edge: a height of 200, a row of 20 and a spacing of 3 give 177. The
// band painted from there is spacing plus row high, so it ends exactly at the bottom.
qreal JXColorGridView::customRowTop() const { return height() - rowHeight() - parent_->verticalBoxSpacing(); }

QPointF JXColorGridView::customBoxOrigin() const {
  const qreal top = customRowTop();
  // Centres the box in the band: (23 - 12) / 2 + 177 = 182.5 for the same numbers.
  return QPointF(parent_->horizontalMargin(), (std::abs(height() - top) - parent_->boxHeight()) / 2 + top);
}

qreal JXColorGridView::titleX() const {
  return 1.8 * parent_->horizontalMargin() + 2 * parent_->horizontalBoxSpacing() + parent_->boxWidth();
}

QString JXColorGridView::nonBreakingTitle(const QString& title) {
  QString result = title;
  result.replace(QChar(0x20), QChar(0xA0));
  result.replace(QChar('-'), QChar(0x2011));
  return result;
}

QColor JXColorGridView::textColor() const {
  const QColor color = parent_->textColor();
  return color.isValid() ? color : palette().color(QPalette::WindowText);
}

void JXColorGridView::setStrokeStyle(QPainter& painter, bool selected) const {
  painter.setPen(QPen(selected ? parent_->selectedBoxColor() : parent_->boxBorderColor(),
                      selected ? parent_->selectedBoxBorderWidth() : parent_->boxBorderWidth()));
}

QSizeF JXColorGridView::titleSize(const QString& title) const {
  const qreal width = this->width() - (2 * parent_->horizontalBoxSpacing() + parent_->boxWidth());
  const QFontMetricsF metrics(menuFont_);
  // Elided after the no-break characters are in, so the measured text is the one drawn. The height
  // is the font's line height and does not depend on the title.
  const QString shown = metrics.elidedText(nonBreakingTitle(title), Qt::ElideRight, width);
  return QSizeF(metrics.horizontalAdvance(shown), metrics.height());
}

void JXColorGridView::drawTitle(QPainter& painter, const QString& title, bool selected, qreal y) const {
  const qreal x = titleX();
  const QFontMetricsF metrics(menuFont_);
  const QRectF rect(x, y, width() - x, titleSize(title).height());
  painter.setFont(menuFont_);
  painter.setPen(selected ? parent_->selectedMenuItemTextColor() : textColor());
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                   metrics.elidedText(nonBreakingTitle(title), Qt::ElideRight, rect.width()));
}

void JXColorGridView::drawBox(QPainter& painter, const QColor& color, bool selected, qreal x, qreal y) const {
  const QRectF box(x, y, parent_->boxWidth(), parent_->boxHeight());
  // A colour equal to transparent stands for an empty box, drawn by the second half of the method.
  if (!isEqualRGB(color, Qt::transparent)) {
    painter.fillRect(box, color);
    setStrokeStyle(painter, selected);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    return;
  }
  // An empty box: white with a red diagonal from the lower left to the upper right.
  painter.fillRect(box, Qt::white);
  painter.setPen(QPen(Qt::red, 2));
  painter.drawLine(box.bottomLeft(), box.topRight());
  // The diagonal changed the pen, so the border style is set after it; the border is drawn last to
  // cover the diagonal's ends.
  setStrokeStyle(painter, selected);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box);
}

void JXColorGridView::paintEvent(QPaintEvent*) {
  if (!parent_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal W = width();
  const qreal H = height();
  const qreal rowH = rowHeight();
  if (parent_->popoverBackgroundColor().isValid())
    painter.fillRect(QRectF(-100, -100, W + 100, H + 100), parent_->popoverBackgroundColor());

  if (parent_->usesDefaultColor()) {
    const bool selected = menuSelectionState_ == Type::defaultColorSelection;
    // The highlight goes down before the title and the box, which would otherwise be painted over.
    if (selected) painter.fillRect(QRectF(0, 0, W, rowH), parent_->selectedMenuItemColor());
    const QString title = parent_->defaultColorTitle();
    drawTitle(painter, title, selected, std::abs(rowH - titleSize(title).height()) / 2);
    drawBox(painter, parent_->defaultColor(), selected, parent_->horizontalMargin(),
            std::abs(rowH - parent_->boxHeight()) / 2);
  }

  const auto colors = parent_->colors();
  for (int r = 0; r < colors.size(); ++r)
    for (int c = 0; c < colors[r].size(); ++c) {
      const QPointF origin = boxOrigin(r, c);
      drawBox(painter, colors[r][c], false, origin.x(), origin.y());
    }

  // The mark is drawn after the whole grid, so the border of a neighbouring box cannot cover it.
  if (selection_) {
    const QColor box = selection_->color;
    QColor mark = Qt::black;
    // White only on boxes that are both fairly opaque and dark. A blue of 0, 0, 100 has the value
    // 100 / 255 = 0.39 and gets white; 0, 0, 255 has the value 1 and keeps black.
    if (box.alphaF() > 0.5f && box.toRgb().valueF() < 0.5f) mark = Qt::white;
    painter.setPen(QPen(mark, parent_->selectedBoxBorderWidth()));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(selection_->x, selection_->y, parent_->boxWidth(), parent_->boxHeight()));
  }

  if (parent_->usesCustomColor()) {
    const qreal top = customRowTop();
    // The band lights up only while the pointer is beside the custom box; over the box itself just
    // its border changes.
    const bool bandSelected = menuSelectionState_ == Type::customColorPanelDesired;
    if (bandSelected)
      painter.fillRect(QRectF(0, top, W, parent_->verticalBoxSpacing() + rowH),
                       parent_->selectedMenuItemColor());
    const QString title = parent_->customColorTitle();
    drawTitle(painter, title, bandSelected, (std::abs(H - top) - titleSize(title).height()) / 2 + top - 1);
    const QPointF box = customBoxOrigin();
    drawBox(painter, parent_->customColor(), menuSelectionState_ == Type::customColorSelection, box.x(),
            box.y());
  }
}

// Clears the former result first, then tries the default row, the custom row and the boxes in that
// order, so a point belongs to one of them at most. Row edges are inclusive. Once the button is
// gone it leaves everything as it was.
void JXColorGridView::hitTest(QPointF point) {
  if (!parent_) return;
  mouse_ = point;
  menuSelectionState_ = Type::colorGridSelection;
  selectedColor_.reset();
  selection_.reset();
  const qreal x = point.x();
  const qreal y = point.y();
  const qreal rowH = rowHeight();
  const qreal top = customRowTop();
  if (parent_->usesDefaultColor() && y >= 0 && y <= rowH) {
    menuSelectionState_ = Type::defaultColorSelection;
  } else if (parent_->usesCustomColor() && y >= top && y <= height()) {
    const QPointF box = customBoxOrigin();
    const bool inBox = x >= box.x() && x <= box.x() + parent_->boxWidth() && y >= box.y() &&
                       y <= box.y() + parent_->boxHeight();
    menuSelectionState_ = inBox ? Type::customColorSelection : Type::customColorPanelDesired;
  } else {
    const auto colors = parent_->colors();
    // Half the border lies outside the box, so it counts as part of it: a border of 1 widens the
    // target by 0.5 on each side.
    const qreal half = parent_->boxBorderWidth() / 2;
    bool found = false;
    for (int r = 0; r < colors.size() && !found; ++r)
      for (int c = 0; c < colors[r].size() && !found; ++c) {
        const QPointF origin = boxOrigin(r, c);
        if (x < origin.x() - half || x > origin.x() + parent_->boxWidth() + half || y < origin.y() - half ||
            y > origin.y() + parent_->boxHeight() + half)
          continue;
        found = true;
        const QColor boxColor = colors[r][c];
        selectedColor_ = boxColor;
        // The dragged colour is swapped into each box the pointer enters.
        if (selectedColor1_ && !isEqualRGB(boxColor, Qt::transparent) &&
            !isEqualRGB(boxColor, *selectedColor1_) &&
            parent_->colorGridMoveColor(*selectedColor1_, boxColor))
          selectedColor_ = selectedColor1_;
        // Takes selectedColor_ and not boxColor: when colorGridMoveColor has returned true this is
        // the dragged colour, and the mark's contrast is chosen from it.
        selection_ = Selection{origin.x(), origin.y(), *selectedColor_};
      }
    // A release in this state reports nothing to the button.
    if (!found) menuSelectionState_ = Type::noSelection;
  }
  // A gap clears the marks too, so no box looks hovered while none is.
  update();
}

void JXColorGridView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  menuSelectionState_ = Type::colorGridSelection;
  canSelect_ = true;
  setFocus(Qt::MouseFocusReason);
  selectedColor_.reset();
  update();
}

void JXColorGridView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  canSelect_ = false;
  mouse_.reset();
  selectedColor_.reset();
  // This state highlights neither the default nor the custom row.
  menuSelectionState_ = Type::colorGridSelection;
  update();
}

void JXColorGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // hitTest has to come before the copy below, which keeps the colour of the pressed box. A press
  // outside the boxes leaves it empty, so no drag can start there.
  hitTest(event->position());
  moveColor_ = false;
  selectedColor1_ = selectedColor_;
}

void JXColorGridView::mouseMoveEvent(QMouseEvent* event) {
  hitTest(event->position());
  if (event->buttons() & Qt::LeftButton) moveColor_ = true;
}

void JXColorGridView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !parent_) return;
  // A press that began on a box and then moved has done its work in hitTest and chooses nothing. A
  // press that began on a row still chooses after moving, by the state the last move left; the
  // release runs no hit test of its own.
  const bool dragged = selectedColor1_ && moveColor_;
  const Type state = menuSelectionState_;
  const std::optional<QColor> chosen = selectedColor_;
  selectedColor1_.reset();
  moveColor_ = false;
  selection_.reset();
  update();
  if (dragged) return;
  // The button may close the pop-up and replace this grid: nothing of it is used after.
  QPointer<JXColorButton> button = parent_;
  switch (state) {
    case Type::colorGridSelection:
      button->colorGridDidSelect(chosen, state);
      break;
    case Type::defaultColorSelection:
      button->colorGridDidSelect(button->defaultColor(), state);
      break;
    case Type::customColorSelection:
    // Both custom states send the same colour; the state tells the button whether the box or the
    // band beside it was hit.
    case Type::customColorPanelDesired:
      button->colorGridDidSelect(button->customColor(), state);
      break;
    case Type::noSelection:
      break;
  }
}
