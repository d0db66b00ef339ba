/*
 * Builds the form's rows and small drawing helpers, and implements the row of exclusive segments.
 * The row helpers append to the column they are given, so the order of calls is the order on
 * screen; labelledRow() goes through formRow() and hands its label back by reference. The
 * segmented control keeps its choice in a button group whose ids are the title indexes, so segment
 * numbers follow the order of the titles. A click emits segmentChosen(), a change made from code
 * doesn't.
 */
#include "editors/reminder/reminderrows.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ogswitch.h"
#include "editors/reminder/reminderviewcontroller.h"

namespace {

using reminderrows::kLabelWidth;

QLabel* rowLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFixedWidth(kLabelWidth);
  return label;
}

}  // namespace

namespace reminderrows {

bool isExchange(const calendarstore::CalendarPtr& calendar) {
  // A null calendar, or one with no source, counts as not Exchange.
  return calendar && calendar->source && calendar->source->sourceType == calendarstore::SourceType::Exchange;
}

void setTextColor(QWidget* widget, const QColor& color) {
  // Labels draw with WindowText, text fields with Text and buttons with ButtonText, so setting all
  // three lets one call serve every kind of control.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

void setPlaceholderColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::PlaceholderText, color);
  widget->setPalette(palette);
}

ColoredView* formRow(QVBoxLayout* column, QHBoxLayout** line, int height) {
  auto* row = new ColoredView;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(8);
  // A height of 0 or less leaves the row free to take the height of its content.
  if (height > 0) row->setFixedHeight(height);
  column->addWidget(row);
  *line = layout;
  return row;
}

ColoredView* labelledRow(QVBoxLayout* column, const QString& title, QLabel*& label, QWidget* control) {
  QHBoxLayout* line = nullptr;
  ColoredView* row = formRow(column, &line);
  label = rowLabel(title, row);
  line->addWidget(label);
  line->addStretch(1);
  line->addWidget(control);
  return row;
}

OGSwitch* rowSwitch() {
  auto* control = new OGSwitch;
  control->setFixedSize(42, 24);
  return control;
}

panels::DatePicker* datePicker(bool withTime, QWidget* parent) {
  auto* picker = new panels::DatePicker(
      withTime ? panels::DatePicker::Elements::Time : panels::DatePicker::Elements::Date, parent);
  picker->setFrame(false);
  picker->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return picker;
}

QImage calendarMark(const QColor& color) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; without the fill the corners outside the rounded square
  // could show noise.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
  painter.fillPath(path, color.isValid() ? color : platformcolors::lightGray());
  return image;
}

}  // namespace reminderrows

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  for (int i = 0; i < titles.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setText(titles.at(i));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumWidth(36);
    // The explicit id makes checkedId() equal the title's index; ids the group picks itself are
    // negative.
    group_->addButton(button, i);
    line->addWidget(button);
  }
  group_->setExclusive(true);
  // One Tab stop for the row: the chosen segment.
  setFocusPolicy(Qt::TabFocus);
  setSelectedSegment(0);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    // The focus proxy moves with the choice, so the next Tab into the row lands on the segment now
    // chosen.
    setFocusProxy(group_->button(id));
    Q_EMIT segmentChosen(id);
  });
}

// Gives -1 only when the control was made without titles, as the constructor otherwise checks
// segment 0.
int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int segment) {
  // A number without a button is ignored and the earlier choice stays, for example 4 in a row of
  // four segments.
  if (QAbstractButton* button = group_->button(segment)) {
    button->setChecked(true);
    setFocusProxy(button);
  }
}

QToolButton* SegmentedControl::segment(int index) const {
  // The cast holds because the constructor adds only QToolButtons; an index out of range gives
  // null.
  return static_cast<QToolButton*>(group_->button(index));
}
