/*
 * Fills the reused header, event and reminder cells of the day list from a row and the current
 * look. Each function sets texts and colours first or resets them, hides both icons and widens the
 * title, then shows the icons the record calls for. Icons pass through a shared cache of tinted
 * pixmaps, and a final update() repaints the cell.
 */
#include "views/day-list/cellconfiguration.h"

#include "controls/coloredviews.h"
#include "controls/tinting.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"
#include "resources/resourcefiles.h"
#include "views/day-list/tablecells.h"

namespace {

// Icons are tinted once per name and colour; the cells of a list share few of both.
QPixmap iconImage(const QString& name, const QColor& tint) {
  // A name without an image is cached as a null pixmap too, so it is looked up once and not at
  // every row.
  static QHash<QString, QPixmap> cache;
  // The key includes alpha: "car" in opaque red becomes "carffff0000".
  const QString key = name + QString::number(tint.rgba(), 16);
  if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
  // Emptied whole rather than entry by entry; the pixmaps already handed to cells stay valid, as
  // QPixmap shares its data by reference count.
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

void configureHeader(const TableEvents& row, TableGroupRow& view, const DayListLookPtr& look) {
  view.backgroundView->look = look;
  view.setBackgroundColor(Qt::transparent);
  view.date->setStrikeOut(false);
  // A calendar header with a reminder takes that reminder's colour even when the row is also
  // today's.
  QColor colour = look->otherHeader;
  if (row.tableType == TableType::Calendar && row.reminder)
    colour = row.reminder->color;
  else if (row.today)
    colour = look->today;
  // A list's header is its name and its account's, read from disk.
  setLine(view.date, look->headerFont,
          ui::oneLine(foundation::currentLocale().toUpper(row.date.value_or(QString()))), colour);
  view.layoutHeader();
  view.backgroundView->update();
}

void configureEvent(const TableEvents& row, TableCellViewEvent& cell, const DayListLookPtr& look,
                    foundation::Date selectedDate, const ViewClock& clock) {
  const VMEventPtr& record = row.event;
  // May be null, so each use below checks it first; the record itself must be present.
  const calendarstore::Event* event = record->event.get();
  // Only a timed event that ended earlier today is greyed.
  const bool past = event && !event->isAllDay && clock.now > event->endDate &&
                    dates::startOfDay(event->endDate) == clock.today;
  const QColor text = past ? look->past : look->itemText;

  cell.event = record;
  cell.look = look;
  cell.setTextSizeOffset(look->textSizeOffset);
  cell.lampView->setAllDay((event && event->isAllDay) || row.middleAllDay);
  cell.lampView->setColor(record->color);

  setLine(cell.title, look->titleFont, record->fullTitleNoAttachment.value_or(QString()), text);
  cell.title->setStrikeOut(event && event->status == calendarstore::EventStatus::Canceled);

  cell.icon1->hide();
  cell.icon2->hide();
  // A reused cell must not keep the narrowed title of its last row.
  cell.narrowTitle(nullptr);
  // A copy without a sort date counts as another day's and gets no icons.
  const bool otherDayCopy = record->isMultidayCopy && (!record->sortStartDateInterval ||
                                                       *record->sortStartDateInterval != selectedDate);
  if (!otherDayCopy && event) {
    const QColor tint = past ? look->past : record->color;
    const std::optional<QString> routing = events::travelRouting(*event);
    // The car stands for every routing other than the two tested below.
    QString routingImage = "car";
    if (routing == "WALKING") routingImage = "walk";
    if (routing == "TRANSIT") routingImage = "transit";
    // A copy of a multi-day event shows no travel icon, even on its own day, but can still show
    // the attachment or birthday one.
    const bool travel = routing.has_value() && !record->isMultidayCopy;
    const bool birthday = event->calendar && event->calendar->source &&
                          event->calendar->source->sourceType == calendarstore::SourceType::Birthdays;
    // Two icons appear just for travel with an attachment, and the title is then narrowed for the
    // second. Otherwise one is shown: travel comes before a birthday, and an attachment before the
    // gift card.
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

  const QFont& small = look->detailFont;
  // Layouts without a location or date line leave these labels null.
  if (cell.location) setLine(cell.location, small, row.location.value_or(QString()), text);
  if (cell.date) setLine(cell.date, small, row.startEndDate.value_or(QString()), text);
  cell.update();
}

void configureReminder(const TableEvents& row, TableCellViewReminder& cell, const DayListLookPtr& look,
                       bool checked, const ViewClock& clock) {
  const VMReminderPtr& record = row.reminder;
  const calendarstore::Reminder* reminder = record->reminder.get();
  const QColor text = look->itemText;

  cell.reminder = record;
  cell.look = look;
  cell.setTextSizeOffset(look->textSizeOffset);
  cell.checkBox->setColor(record->color);
  // Uses the caller's state and not the record's, so a tick still waiting for its delay stays
  // visible.
  cell.checkBox->setChecked(checked);
  cell.checkBox->update();

  setLine(cell.title, look->titleFont, record->fullTitleNoAttachment.value_or(QString()), text);
  cell.title->setStrikeOut(false);

  cell.icon1->hide();
  cell.icon2->hide();
  cell.narrowTitle(nullptr);
  // The first alarm alone decides; a location on a later one shows no icon.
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

  const QFont& small = look->detailFont;
  if (cell.location) setLine(cell.location, small, row.location.value_or(QString()), text);
  if (cell.date) {
    // Cleared when the row has no time, so a reused cell never shows its last row's.
    setLine(cell.date, small, row.startEndDate.value_or(QString()), text);
    // Runs after setLine, which has just put the normal colour back. A reminder due at 14:00 turns
    // to the today colour once the clock passes 14:00. An all-day one waits until 86399 seconds
    // after its day began, 23:59:59 on a 24-hour day, so it is not overdue during the day itself.
    if (record->dueDate) {
      const foundation::Date end =
          record->allDay ? dates::startOfDay(*record->dueDate) + 86399 : *record->dueDate;
      if (clock.now > end) cell.date->setTextColor(look->today);
    }
  }
  cell.update();
}

}  // namespace daylist
