/*
 * Derives the list's fonts and colours from the settings once, and tells whether a built look
 * still matches them. current() and isCurrent() must follow the same inputs: a setting newly read
 * by one has to be compared in the other, or cells keep an outdated look.
 */
#include "views/day-list/daylistlook.h"

#include <QApplication>
#include <algorithm>

#include "controls/platformcolors.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "model/vmreminder.h"

namespace daylist {
namespace {

// Limited before narrowing to int. A setting of 7 counts as 4, giving a 17 px title; the lowest,
// -4, gives 9 px.
int clampedTextSize(const ViewSettings& settings) {
  return int(std::clamp<qint64>(settings.fontLists, -4, 4));
}

}  // namespace

DayListLook DayListLook::current(const ViewSettings& settings) {
  DayListLook look;
  look.light = settings.light();
  look.textSizeOffset = clampedTextSize(settings);
  look.highlightAllDay = settings.highlightAllDay;
  const int n = look.textSizeOffset;
  look.headerFont = listFont(12 + n, QFont::Medium);
  look.titleFont = listFont(13 + n, QFont::Medium);
  look.detailFont = listFont(12 + n, QFont::Normal);
  look.actionFont = listFont(12, QFont::Medium);
  look.background = look.light ? QColor(Qt::white) : darkBackgroundColor();
  look.itemText = look.light ? QColor(57, 57, 57) : QColor(Qt::white);
  look.today = look.light ? QColor(221, 31, 41) : QColor(226, 69, 76);
  look.otherHeader = look.light ? darkBackgroundColor() : QColor(230, 231, 234);
  look.past = platformcolors::gray();
  return look;
}

// Compares the inputs instead of every font and colour built from them; the title's family stands
// for all four fonts.
bool DayListLook::isCurrent(const ViewSettings& settings) const {
  return light == settings.light() && textSizeOffset == clampedTextSize(settings) &&
         highlightAllDay == settings.highlightAllDay && titleFont.family() == QApplication::font().family();
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

QFont listFont(int pixelSize, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

// Without a stored reminder the record's address serves, which identifies it just while that
// record lives and does not carry over to a new one.
QString reminderIdentity(const VMReminder& record) {
  if (record.reminder) return record.reminder->calendarItemIdentifier;
  return QString::number(quintptr(&record));
}

}  // namespace daylist
