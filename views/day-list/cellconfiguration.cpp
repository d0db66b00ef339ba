// What every row of the day list shows: texts, fonts and colours, the colour
// mark or checkbox, and icons. Cells are reused, so everything is set afresh.
#include <QApplication>

#include "views/day-list/daylistlook.h"
#include "views/day-list/tableview.h"
#include "controls/coloredviews.h"
#include "controls/platformcolors.h"
#include "controls/tinting.h"
#include "model/colorhelpers.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/date.h"
#include "resources/resourcefiles.h"

namespace {

using daylist::lightTheme;

QColor itemTextColor() { return lightTheme() ? QColor(57, 57, 57) : QColor(Qt::white); }
QColor todayColor() { return lightTheme() ? QColor(221, 31, 41) : QColor(226, 69, 76); }
QColor otherHeaderColor() { return lightTheme() ? darkBackgroundColor() : QColor(230, 231, 234); }
QColor pastColor() { return platformcolors::gray(); }

// Icons are tinted once per name and colour; the cells of a list share few of both.
QPixmap iconImage(const QString& name, const QColor& tint) {
  static QHash<QString, QPixmap> cache;
  const QString key = name + QString::number(tint.rgba(), 16);
  if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
  if (cache.size() > 512) cache.clear();
  const QImage image = resources::image(name);
  const QPixmap pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(tinted(image, tint));
  cache.insert(key, pixmap);
  return pixmap;
}

void showIcon(CellImageView* icon, const QString& name, const QColor& tint) {
  icon->setImage(iconImage(name, tint));
  icon->show();
}

void setLine(CellLabel* label, const QFont& font, const QString& text, const QColor& color) {
  label->setTextFont(font);
  label->setText(text);
  label->setTextColor(color);
}

}  // namespace

namespace daylist {

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

bool lightTheme() { return ThemeManager::shared().isLight(); }
QColor listBackground() { return lightTheme() ? QColor(Qt::white) : darkBackgroundColor(); }

QString reminderIdentity(const VMReminder& record) {
  if (record.reminder) return record.reminder->calendarItemIdentifier;
  return QString::number(quintptr(&record));
}

}  // namespace daylist

void TableView::configureHeader(const TableEvents& row, TableGroupRow& view) {
  const int n = listTextSizeOffset();
  view.setBackgroundColor(Qt::transparent);
  view.date->setStrikeOut(false);
  QColor colour = otherHeaderColor();
  if (row.tableType == TableType::Calendar && row.reminder)
    colour = row.reminder->color;
  else if (row.today)
    colour = todayColor();
  setLine(view.date, listFont(12 + n, QFont::Medium), foundation::currentLocale().toUpper(row.date.value_or(QString())),
          colour);
  view.layoutHeader();
  view.backgroundView->update();
}

void TableView::configureEvent(const TableEvents& row, TableCellViewEvent& cell) {
  const VMEventPtr& record = row.event;
  const calendarstore::Event* event = record->event.get();
  const int n = listTextSizeOffset();
  const foundation::Date now = foundation::now();
  // Only a timed event that ended earlier today is greyed.
  const bool past = event && !event->isAllDay && now > event->endDate &&
                    dates::startOfDay(event->endDate) == dates::today();
  const QColor text = past ? pastColor() : itemTextColor();

  cell.event = record;
  cell.highlightAllDay = PlistManager::shared().defaults().boolForKey("highlightAllDay");
  cell.setTextSizeOffset(n);
  cell.lampView->setAllDay((event && event->isAllDay) || row.middleAllDay);
  cell.lampView->setColor(record->color);

  setLine(cell.title, listFont(13 + n, QFont::Medium), record->fullTitleNoAttachment.value_or(QString()), text);
  cell.title->setStrikeOut(event && event->status == calendarstore::EventStatus::Canceled);

  cell.icon1->hide();
  cell.icon2->hide();
  // A reused cell must not keep the narrowed title of its last row.
  cell.narrowTitle(nullptr);
  const bool otherDayCopy = record->isMultidayCopy && (!record->sortStartDateInterval ||
                                                       *record->sortStartDateInterval != selectedDate);
  if (!otherDayCopy && event) {
    const QColor tint = past ? pastColor() : record->color;
    const std::optional<QString> routing = events::travelRouting(*event);
    QString routingImage = "car";
    if (routing == "WALKING") routingImage = "walk";
    if (routing == "TRANSIT") routingImage = "transit";
    const bool travel = routing.has_value() && !record->isMultidayCopy;
    const bool birthday = event->calendar && event->calendar->source &&
                          event->calendar->source->sourceType == calendarstore::SourceType::Birthdays;
    if (travel && record->hasAttachment) {
      showIcon(cell.icon1, "attachment", tint);
      showIcon(cell.icon2, routingImage, tint);
      cell.narrowTitle(cell.icon2);
    } else if (travel) {
      showIcon(cell.icon1, routingImage, tint);
      cell.narrowTitle(cell.icon1);
    } else if (record->hasAttachment || birthday) {
      showIcon(cell.icon1, record->hasAttachment ? "attachment" : "giftcard", tint);
      cell.narrowTitle(cell.icon1);
    }
  }

  const QFont small = listFont(12 + n, QFont::Normal);
  if (cell.location) setLine(cell.location, small, row.location.value_or(QString()), text);
  if (cell.date) setLine(cell.date, small, row.startEndDate.value_or(QString()), text);
  cell.update();
}

void TableView::configureReminder(const TableEvents& row, TableCellViewReminder& cell) {
  const VMReminderPtr& record = row.reminder;
  const calendarstore::Reminder* reminder = record->reminder.get();
  const int n = listTextSizeOffset();
  const QColor text = itemTextColor();

  cell.reminder = record;
  cell.delegate = this;
  cell.setTextSizeOffset(n);
  cell.checkBox->setColor(record->color);
  bool checked = reminder && reminder->isCompleted;
  cell.isChanging = false;
  if (auto it = pendingTicks_.find(daylist::reminderIdentity(*record)); it != pendingTicks_.end()) {
    // A reload during the delay keeps the user's tick; the delay hands on the newest record.
    checked = it->checked;
    cell.isChanging = true;
  }
  cell.checkBox->setChecked(checked);
  cell.checkBox->update();

  setLine(cell.title, listFont(13 + n, QFont::Medium), record->fullTitleNoAttachment.value_or(QString()), text);
  cell.title->setStrikeOut(false);

  cell.icon1->hide();
  cell.icon2->hide();
  cell.narrowTitle(nullptr);
  const bool locationAlarm = reminder && !reminder->alarms.isEmpty() &&
                             reminder->alarms.first().proximity != calendarstore::AlarmProximity::None;
  if (locationAlarm && record->hasAttachment) {
    showIcon(cell.icon1, "attachment", record->color);
    showIcon(cell.icon2, "location", record->color);
    cell.narrowTitle(cell.icon2);
  } else if (record->hasAttachment || locationAlarm) {
    showIcon(cell.icon1, record->hasAttachment ? "attachment" : "location", record->color);
    cell.narrowTitle(cell.icon1);
  }

  const QFont small = listFont(12 + n, QFont::Normal);
  if (cell.location) setLine(cell.location, small, row.location.value_or(QString()), text);
  if (cell.date) {
    // Cleared when the row has no time, so a reused cell never shows its last row's.
    setLine(cell.date, small, row.startEndDate.value_or(QString()), text);
    if (record->dueDate) {
      const foundation::Date end = record->allDay ? dates::startOfDay(*record->dueDate) + 86399 : *record->dueDate;
      if (foundation::now() > end) cell.date->setTextColor(todayColor());
    }
  }
  cell.update();
}
