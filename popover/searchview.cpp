/*
 * Lays out a search field, a collapsible settings area and a result table, and turns the user's
 * input into calls on the delegate. The criteria and the date window live in the user defaults:
 * the handlers write them there before the delegate is told, and updateView and onSettings read
 * them back into the controls. The settings area is opened and closed through setHeight alone,
 * with the button's image and the tab order brought up to date alongside it.
 */
#include "popover/searchview.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/coloredviews.h"
#include "controls/ogswitch.h"
#include "controls/tinting.h"
#include "editors/panels/timeviewmiddle.h"
#include "model/colorhelpers.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "resources/interfaceregistry.h"
#include "resources/resourcefiles.h"
#include "views/day-list/tableview.h"

namespace {

using foundation::Date;

constexpr int kRowHeight = 64;
constexpr int kCriteriaHeight = 101;  // the three switch rows below the search field

foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }

// Date counts seconds since the epoch, while Qt wants milliseconds. The calendar's own time zone
// is used here and in dateOf, so a day survives the trip through a picker unchanged.
QDateTime dateTimeOf(Date date) {
  return QDateTime::fromMSecsSinceEpoch(qint64(date * 1000), foundation::Calendar::current().timeZone());
}

// Gives midnight at the start of the day, in the calendar's time zone.
Date dateOf(const QDate& day) {
  return QDateTime(day, QTime(0, 0), foundation::Calendar::current().timeZone()).toMSecsSinceEpoch() / 1000.0;
}

QLabel* rowLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(13);
  label->setFont(font);
  return label;
}

}  // namespace

SearchView::SearchView(QWidget* parent) : SearchPanel(parent) {
  setObjectName("SearchView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  searchBackground_ = new ColoredView(this);
  auto* bar = new QHBoxLayout(searchBackground_);
  bar->setContentsMargins(6, 4, 6, 4);
  searchFieldBackground_ = new ColoredView(searchBackground_);
  auto* fieldRow = new QHBoxLayout(searchFieldBackground_);
  fieldRow->setContentsMargins(4, 0, 4, 0);
  field = new QLineEdit(searchFieldBackground_);
  field->setPlaceholderText(foundation::tr("Search"));
  field->setClearButtonEnabled(true);
  field->setFrame(false);
  fieldRow->addWidget(field);
  searchSettings = new QToolButton(searchBackground_);
  searchSettings->setAutoRaise(true);
  searchSettings->setFixedSize(24, 24);
  bar->addWidget(searchFieldBackground_, 1);
  bar->addWidget(searchSettings);
  searchBackground_->setFixedHeight(kClosedHeight);
  column->addWidget(searchBackground_);

  settingsArea_ = new ColoredView(this);
  auto* area = new QVBoxLayout(settingsArea_);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(1);
  // The start day, the chevron and the end day side by side, each with its weekday above.
  dateRow_ = new QWidget(settingsArea_);
  dateRow_->setFixedHeight(kRowHeight);
  auto* dates = new QHBoxLayout(dateRow_);
  dates->setContentsMargins(0, 0, 0, 0);
  dates->setSpacing(0);
  // Builds one day column and stores its picker and weekday label in the members passed by
  // reference. The tag tells datePickerDidChange which end of the window moved: 0 is the start, 1
  // the end.
  const auto dateColumn = [&](QDateEdit*& picker, QLabel*& day, int tag) {
    auto* column = new ColoredView(dateRow_);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(2);
    day = rowLabel(QString(), column);
    picker = new QDateEdit(column);
    picker->setCalendarPopup(true);
    picker->setProperty("tag", tag);
    stack->addWidget(day);
    stack->addWidget(picker);
    dates->addWidget(column, 1);
    rows_.append(column);
    labels_.append(day);
    // This signal also fires when the date is set from code, which is why showDate blocks the
    // picker's signals.
    connect(picker, &QDateEdit::userDateChanged, this,
            [this, tag](const QDate& date) { datePickerDidChange(tag, dateOf(date)); });
  };
  dateColumn(dateStartTime, dateStartDay, 0);
  dateMiddleView = new panels::TimeViewMiddle(dateRow_);
  dateMiddleView->setFixedWidth(kRowHeight / 4);
  dates->addWidget(dateMiddleView);
  dateColumn(dateEndTime, dateEndDay, 1);
  area->addWidget(dateRow_);
  const auto criterion = [&](const QString& title, OGSwitch*& toggle) {
    auto* row = new ColoredView(settingsArea_);
    row->setFixedHeight(32);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    QLabel* label = rowLabel(title, row);
    toggle = new OGSwitch(row);
    toggle->setFixedSize(36, 20);
    line->addWidget(label, 1);
    line->addWidget(toggle);
    area->addWidget(row);
    rows_.append(row);
    labels_.append(label);
    OGSwitch* sender = toggle;
    // A button's clicked signal follows a press and not setChecked, so it stands for a choice made
    // by the user.
    connect(toggle, &QAbstractButton::clicked, this, [this, sender] { onFilterChanged(sender); });
  };
  criterion(foundation::tr("Title"), titleSwitch);
  criterion(foundation::tr("Location"), locationSwitch);
  criterion(foundation::tr("Notes"), notesSwitch);
  settingsArea_->hide();
  column->addWidget(settingsArea_);

  tableView = new TableViewContainer(this);
  column->addWidget(tableView, 1);

  // textEdited is not sent when code changes the text, so emptySearchField clears the field
  // without starting a search.
  connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (delegate_) delegate_->search(text);
  });
  connect(searchSettings, &QToolButton::clicked, this, [this] { onSettings(); });
  setSettingsImage(false);
}

void SearchView::registerInterfaces() {
  resources::InterfaceRegistry::shared().registerWidget(
      "", "Search", [](QWidget* parent) { return new SearchView(parent); });
}

QWidget* SearchView::searchField() const { return field; }

void SearchView::emptySearchField() { field->clear(); }

// Any height other than kClosedHeight means open, and what exceeds it goes to the settings area.
// showingDates_ must be up to date before the call, since it decides whether the date row appears.
void SearchView::setHeight(int height) {
  height_ = height;
  const bool open = height != kClosedHeight;
  settingsArea_->setVisible(open);
  dateRow_->setVisible(open && showingDates_);
  if (open) settingsArea_->setFixedHeight(height - kClosedHeight);
}

// The icon is white on the darkest theme in both states, and on other themes that are not light
// only while closed. Otherwise it is gray. A missing image leaves the button without an icon.
void SearchView::setSettingsImage(bool open) {
  const QImage image = resources::image(open ? "settings2_16x16" : "settings_16x16");
  const QColor tint = ThemeManager::shared().isDarkest() || (!open && !ThemeManager::shared().isLight())
                          ? QColor(Qt::white)
                          : QColor(Qt::gray);
  searchSettings->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(tinted(image, tint))));
}

// Closes the settings area, applies the current theme and reloads the three switches from the
// defaults. The date pickers get only their colors here; their days are read when onSettings opens
// the area.
void SearchView::updateView() {
  setHeight(kClosedHeight);
  ThemeManager& themes = ThemeManager::shared();
  const bool darkest = themes.isDarkest();
  searchBackground_->setColor(themes.backgroundColor());
  const QColor rowColor = darkest ? darkBackgroundColor() : QColor(Qt::white);
  searchFieldBackground_->setColor(rowColor);
  settingsArea_->setColor(themes.backgroundColor());
  for (ColoredView* row : rows_) row->setColor(rowColor);
  dateMiddleView->setColor(rowColor);
  dateMiddleView->update();
  const QColor text = darkest ? QColor(Qt::white) : QColor(Qt::darkGray);
  // Labels and pickers go through one loop, so every palette role that either kind draws with is
  // set.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{dateStartDay, dateEndDay, dateStartTime, dateEndTime}) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, rowColor);
    palette.setColor(QPalette::Button, rowColor);
    widget->setPalette(palette);
  }
  QPalette buttonPalette = searchSettings->palette();
  buttonPalette.setColor(QPalette::ButtonText, darkest ? QColor(Qt::white) : QColor(Qt::gray));
  searchSettings->setPalette(buttonPalette);
  for (QLabel* label : labels_) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
  }
  QPalette fieldPalette = field->palette();
  fieldPalette.setColor(QPalette::Base, rowColor);
  fieldPalette.setColor(QPalette::Text, darkest ? QColor(Qt::white) : QColor(Qt::black));
  fieldPalette.setColor(QPalette::PlaceholderText, QColor(Qt::gray));
  field->setPalette(fieldPalette);
  setSettingsImage(false);
  if (TableView* list = tableView->tableView)
    list->tableView()->setBackgroundColor(themes.isLight() ? QColor(Qt::white) : darkBackgroundColor());
  titleSwitch->setOn(settings().boolForKey("searchTitle"), false);
  locationSwitch->setOn(settings().boolForKey("searchLocation"), false);
  notesSwitch->setOn(settings().boolForKey("searchNotes"), false);
  rebuildKeyViewLoop();
}

// Shows a date without reporting it as a user's choice. Unblocked, the picker would call
// datePickerDidChange, which writes the defaults and asks for a refresh. The weekday label depends
// on that same signal, so it is set by hand.
void SearchView::showDate(QDateEdit* picker, QLabel* day, Date date) {
  const QSignalBlocker quiet(picker);
  picker->setDate(dateTimeOf(date).date());
  day->setText(dates::weekdaySymbol(date));
}

void SearchView::onSettings() {
  // Set before setHeight, which reads it. Reminders are searched without a date window.
  showingDates_ = !reminders;
  if (settingsOpen()) {
    setSettingsImage(false);
    setHeight(kClosedHeight);
  } else {
    field->clearFocus();
    setSettingsImage(true);
    showDate(dateStartTime, dateStartDay, dates::startOfDay(settings().doubleForKey("searchStart")));
    // The stored end is the last second of its day, so it is taken back to the start of that day
    // for display.
    showDate(dateEndTime, dateEndDay, dates::startOfDay(settings().doubleForKey("searchEnd")));
    // With dates the settings area is 101 + 64 = 165 high, for reminders 101.
    setHeight(kClosedHeight + kCriteriaHeight + (reminders ? 0 : kRowHeight));
  }
  updateGeometry();
  // Applies the new height at once instead of waiting for the next pass of the event loop.
  if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->activate();
  rebuildKeyViewLoop();
}

// Stores the switch's state under its key, then repeats the search with the text already in the
// field. The order matters: a search that reads the defaults has to find the new choice there.
void SearchView::onFilterChanged(OGSwitch* sender) {
  if (!sender) return;
  const bool on = sender->isOn();
  if (sender == titleSwitch)
    settings().set(on, "searchTitle");
  else if (sender == locationSwitch)
    settings().set(on, "searchLocation");
  else if (sender == notesSwitch)
    settings().set(on, "searchNotes");
  if (delegate_) delegate_->search(field->text());
}

// Stores the picked day and keeps the window from turning negative by dragging the other end
// along. With a window from the 10th to the 12th, picking the 15th as start moves the end to the
// 15th and stores 23:59:59 of that day. Picking the 5th as end moves the start back to the 5th.
void SearchView::datePickerDidChange(int tag, Date picked) {
  const Date day = dates::startOfDay(picked);
  if (tag == 0) {
    dateStartDay->setText(dates::weekdaySymbol(picked));
    settings().set(day, "searchStart");
    // Both sides are midnights, so choosing the same day for start and end moves nothing.
    if (picked > dateOf(dateEndTime->date())) {
      showDate(dateEndTime, dateEndDay, picked);
      // The window includes its end day.
      settings().set(dates::adding(day, 1, foundation::Calendar::Unit::Day) - 1, "searchEnd");
    }
  } else if (tag == 1) {
    dateEndDay->setText(dates::weekdaySymbol(picked));
    // The end day's items are found too: the window runs to the last second of that day.
    settings().set(dates::adding(day, 1, foundation::Calendar::Unit::Day) - 1, "searchEnd");
    if (dates::startOfDay(dateOf(dateStartTime->date())) > picked) {
      showDate(dateStartTime, dateStartDay, picked);
      settings().set(day, "searchStart");
    }
  } else {
    // Any other tag changes nothing and asks for no refresh.
    return;
  }
  if (delegate_) delegate_->refresh({.scrollToTop = true, .focus = true});
}

// Chains the controls in reading order, each call starting from the widget where the one before it
// ended. For reminders the pickers stay in the chain, but Qt passes over hidden widgets when
// tabbing.
void SearchView::rebuildKeyViewLoop() {
  QWidget::setTabOrder(field, searchSettings);
  if (settingsOpen()) {
    QWidget::setTabOrder(searchSettings, dateStartTime);
    QWidget::setTabOrder(dateStartTime, dateEndTime);
    QWidget::setTabOrder(dateEndTime, titleSwitch);
    QWidget::setTabOrder(titleSwitch, locationSwitch);
    QWidget::setTabOrder(locationSwitch, notesSwitch);
  }
}
