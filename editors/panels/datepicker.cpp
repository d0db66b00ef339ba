#include "editors/panels/datepicker.h"

#include <QCalendarWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editors/panels/panellook.h"

namespace panels {

DatePickerViewController::DatePickerViewController(QWidget* parent)
    : QWidget(parent), datePicker(new QCalendarWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(datePicker);
  datePicker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  datePicker->setGridVisible(false);
  connect(datePicker, &QCalendarWidget::clicked, this, [this] { OnDateChanged(); });
  connect(datePicker, &QCalendarWidget::activated, this, [this] { OnDateChanged(); });
}

void DatePickerViewController::takeValue(foundation::Date value) {
  const QSignalBlocker blocker(datePicker);
  datePicker->setSelectedDate(foundation::toDateTime(value).date());
}

void DatePickerViewController::OnDateChanged() {
  if (!targetDatePicker) return;
  QDateTime chosen = foundation::toDateTime(targetDatePicker->dateValue());
  chosen.setDate(datePicker->selectedDate());
  targetDatePicker->setDateValue(foundation::fromDateTime(chosen));
}

DatePicker::DatePicker(QWidget* parent)
    : QDateTimeEdit(parent),
      popover_(new QWidget(this, Qt::Popup)),
      popoverViewController_(new DatePickerViewController(popover_)) {
  setDateTime(foundation::toDateTime(foundation::now()));
  popoverViewController_->targetDatePicker = this;
  auto* layout = new QVBoxLayout(popover_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(popoverViewController_);
  popover_->resize(popoverViewController_->sizeHint());
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (!ownerSetting_) OnDateChanged();
  });
}

foundation::Date DatePicker::dateValue() const { return foundation::fromDateTime(dateTime()); }

void DatePicker::setDateValue(foundation::Date value) {
  const foundation::Date previous = dateValue();
  ownerSetting_ = true;
  setDateTime(foundation::toDateTime(value));
  ownerSetting_ = false;
  if (popover_->isVisible() && dateValue() != previous) {
    popover_->hide();
    if (customdelegate) customdelegate->datePickerDidChange(this);
  }
}

void DatePicker::setMaximumDateValue(foundation::Date value) {
  const QDateTime maximum = foundation::toDateTime(value);
  setMaximumDateTime(maximum);
  popoverViewController_->datePicker->setMaximumDate(maximum.date());
}

bool DatePicker::showsDate() const { return displayedSections() & QDateTimeEdit::DateSections_Mask; }
bool DatePicker::showsTime() const { return displayedSections() & (HourSection | MinuteSection); }

void DatePicker::OnDateChanged() {
  popoverViewController_->takeValue(dateValue());
  if (customdelegate) customdelegate->datePickerDidChange(this);
}

void DatePicker::mousePressEvent(QMouseEvent* event) {
  QDateTimeEdit::mousePressEvent(event);
  if (!isEnabled()) return;
  QRect anchor = rect();
  if (showsTime()) {
    if (event->position().x() > kDatePartWidth) return;
    anchor = QRect(0, 0, kDatePartWidth, height());
  }
  if (!showsDate()) return;
  anchor_ = anchor;
  popoverViewController_->takeValue(dateValue());
  popover_->setPalette(popoverPalette(popoverIsDark()));
  popover_->setAutoFillBackground(true);
  popover_->adjustSize();
  popover_->move(mapToGlobal(anchor.bottomLeft() + QPoint(0, 2)));
  popover_->show();
}

}  // namespace panels
