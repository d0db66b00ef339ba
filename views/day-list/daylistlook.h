#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>

#include "model/viewsettings.h"

class VMReminder;

namespace daylist {

// What the rows of the day list look like under the current theme and settings: built once
// when either changes and handed to the cells, so a row coming on screen reads no setting
// and builds no font.
struct DayListLook {
  bool light = true;
  int textSizeOffset = 0;  // "fontLists", kept to −4 … +4
  bool highlightAllDay = false;
  QFont headerFont, titleFont, detailFont;
  QFont actionFont;  // of the swipe actions, which keep their size
  QColor background, itemText, today, otherHeader, past;

  // By the given settings and their theme.
  static DayListLook current(const ViewSettings& settings);
  // Whether a look built now from these settings would differ from this one.
  bool isCurrent(const ViewSettings& settings) const;
};
using DayListLookPtr = std::shared_ptr<const DayListLook>;

QColor withAlpha(QColor color, qreal alpha);
// The system font at a pixel size and weight.
QFont listFont(int pixelSize, QFont::Weight weight);
// A reminder across reloads: its item identifier, which new records keep.
QString reminderIdentity(const VMReminder& record);

}  // namespace daylist
