#include "editors/panels/datepicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "controls/editformats.h"
#include "controls/focuswheel.h"
#include "editors/panels/panellook.h"

namespace panels {

namespace {

// Marks the handling of one input event of the user's.
struct UserInput {
  explicit UserInput(int& depth) : depth_(depth) { ++depth_; }
  ~UserInput() { --depth_; }
  int& depth_;
};

}  // namespace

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

DatePicker::DatePicker(QWidget* parent) : DatePicker(Elements::DateAndTime, parent) {}

DatePicker::DatePicker(Elements elements, QWidget* parent)
    : QDateTimeEdit(parent),
      // A transient window that never takes the keyboard: keys typed while it is open still
      // go to the field, and a click anywhere else closes it.
      popover_(new QWidget(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)),
      popoverViewController_(new DatePickerViewController(popover_)) {
  setLocale(editformats::locale());
  const QString date = editformats::dateFormat();
  const QString time = editformats::timeFormat();
  setDisplayFormat(elements == Elements::Date ? date : elements == Elements::Time ? time : date + ' ' + time);
  // A time-only format pins the date range to one day; the value's own day is kept anyway.
  clearMinimumDate();
  clearMaximumDate();
  // Typed keys wait for the end of the editing: "29" is never applied as "2" first.
  setKeyboardTracking(false);
  // A wheel over the field while the page scrolls is no input of the user's.
  focuswheel::stepOnlyWhenFocused(this);
  setDateTime(foundation::toDateTime(foundation::now()));
  known_ = dateValue();
  popoverViewController_->targetDatePicker = this;
  auto* layout = new QVBoxLayout(popover_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(popoverViewController_);
  popover_->resize(popoverViewController_->sizeHint());
  popover_->setAttribute(Qt::WA_ShowWithoutActivating);
  popover_->installEventFilter(this);
  lineEdit()->installEventFilter(this);
  // A change outside the user's input (a bound the owner set, a clamp) is the owner's.
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (userInput_ == 0) known_ = dateValue();
  });
}

foundation::Date DatePicker::dateValue() const { return foundation::fromDateTime(dateTime()); }

void DatePicker::setDateValue(foundation::Date value) {
  const foundation::Date previous = dateValue();
  setDateTime(foundation::toDateTime(value));
  known_ = dateValue();
  if (popover_->isVisible() && dateValue() != previous) {
    popover_->hide();
    if (customdelegate) customdelegate->datePickerDidChange(this);
  }
}

void DatePicker::setMaximumDateValue(foundation::Date value) {
  const QDateTime maximum = foundation::toDateTime(value);
  setMaximumDateTime(maximum);
  known_ = dateValue();
  popoverViewController_->datePicker->setMaximumDate(maximum.date());
}

bool DatePicker::showsDate() const { return displayedSections() & QDateTimeEdit::DateSections_Mask; }
bool DatePicker::showsTime() const { return displayedSections() & (HourSection | MinuteSection); }

void DatePicker::OnDateChanged() {
  popoverViewController_->takeValue(dateValue());
  if (customdelegate) customdelegate->datePickerDidChange(this);
}

void DatePicker::userEdited() {
  if (dateValue() == known_) return;
  known_ = dateValue();
  OnDateChanged();
}

// Every change made while the user's keys, clicks, wheel or focus move are handled is the
// user's: a typed element applies when its editing ends (Return, Tab, focus out), an arrow or
// the wheel steps it at once.
bool DatePicker::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::FocusOut:
    case QEvent::Timer:  // the auto-repeat of a held spin arrow
      break;
    default:
      return QDateTimeEdit::event(event);
  }
  bool handled = false;
  {
    const UserInput input(userInput_);
    handled = QDateTimeEdit::event(event);
  }
  if (userInput_ == 0) userEdited();
  return handled;
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && popover_->isVisible()) return popover_->hide();
  QDateTimeEdit::keyPressEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
  popover_->hide();
  QDateTimeEdit::focusOutEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent* event) {
  QDateTimeEdit::mousePressEvent(event);
  openPopover(event->position().toPoint());
}

// Most clicks land on the text, not on the spin box around it.
bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // A click takes the element under it whole, so the keys typed next replace it.
      if (!lineEdit()->hasSelectedText() && currentSection() != NoSection)
        setSelectedSection(currentSection());
      openPopover(lineEdit()->mapTo(this, mouse->position().toPoint()));
    }
  }
  if (watched == popover_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // While it is shown, a press anywhere but on the field and the calendar closes it.
    if (event->type() == QEvent::Show)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  }
  if (event->type() == QEvent::MouseButtonPress && popover_->isVisible() && watched->isWidgetType()) {
    // The field, the calendar and the calendar's own menus are one, across their windows.
    bool inside = false;
    for (auto* widget = static_cast<QWidget*>(watched); widget && !inside; widget = widget->parentWidget())
      inside = widget == this;
    if (!inside) popover_->hide();
  }
  return QDateTimeEdit::eventFilter(watched, event);
}

void DatePicker::hideEvent(QHideEvent* event) {
  popover_->hide();
  QDateTimeEdit::hideEvent(event);
}

void DatePicker::openPopover(QPoint at) {
  if (!isEnabled()) return;
  QRect anchor = rect();
  if (showsTime()) {
    if (at.x() > kDatePartWidth) return;
    anchor = QRect(0, 0, kDatePartWidth, height());
  }
  if (!showsDate()) return;
  anchor_ = anchor;
  popoverViewController_->takeValue(dateValue());
  popover_->setPalette(popoverPalette(popoverIsDark()));
  popover_->setAutoFillBackground(true);
  popover_->adjustSize();
  // Under the anchor, or above it where the screen ends, and never past a side of the screen.
  QRect place(mapToGlobal(anchor.bottomLeft() + QPoint(0, 2)), popover_->size());
  if (const QScreen* shown = screen()) {
    const QRect room = shown->availableGeometry();
    if (place.bottom() > room.bottom()) place.moveBottom(mapToGlobal(anchor.topLeft()).y() - 2);
    place.moveRight(qMin(place.right(), room.right()));
    place.moveLeft(qMax(place.left(), room.left()));
    place.moveTop(qMax(place.top(), room.top()));
  }
  popover_->move(place.topLeft());
  popover_->show();
}

}  // namespace panels
