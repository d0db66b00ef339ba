#pragma once
// What the reminder page's row files share: the row shapes, their sizes and colours.

#include <QColor>
#include <QString>

#include "platform/calendarstore/model.h"

class ColoredView;
class OGSwitch;
class QHBoxLayout;
class QImage;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace panels {
class DatePicker;
}

namespace reminderrows {

inline constexpr int kRowHeight = 32;
inline constexpr int kLabelWidth = 120;
inline constexpr int kIdentifierRole = Qt::UserRole + 1;
inline const QColor kRed(221, 31, 41);
inline const QColor kBlue(7, 117, 174);

bool isExchange(const calendarstore::CalendarPtr& calendar);
void setTextColor(QWidget* widget, const QColor& color);
void setPlaceholderColor(QWidget* widget, const QColor& color);

// A row of the form: a coloured background holding a line of controls.
ColoredView* formRow(QVBoxLayout* column, QHBoxLayout** line, int height = kRowHeight);
// A row with its label on the left and its control on the right.
ColoredView* labelledRow(QVBoxLayout* column, const QString& title, QLabel*& label, QWidget* control);
OGSwitch* rowSwitch();
panels::DatePicker* datePicker(bool withTime, QWidget* parent);
// The list's mark in the list menu.
QImage calendarMark(const QColor& color);

}  // namespace reminderrows
