#pragma once

#include <QColor>
#include <QString>

class VMReminder;

// What the list and its cell configuration share of the list's look.
namespace daylist {

QColor withAlpha(QColor color, qreal alpha);
bool lightTheme();
// Behind the rows: white, or the dark background under dark themes.
QColor listBackground();
// A reminder across reloads: its item identifier, which new records keep.
QString reminderIdentity(const VMReminder& record);

}  // namespace daylist
