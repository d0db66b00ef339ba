#pragma once
// The pieces of iCalendar text every writer of the program makes the same way: the store's
// files and the event text shared by mail alike.

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include "platform/foundation/date.h"

namespace calendarstore {

// A TEXT value: backslash, semicolon and comma escaped; every line break (CR LF, LF or a lone
// CR) as \n; other control characters, which TEXT may not hold, left out (tabs stay).
QByteArray escapeText(const QString& text);
// A parameter value: no quote and no control character; quoted when it holds ":", ";" or ",".
QByteArray quoteParameter(const QString& value);
// One content line folded at 75 octets (never inside a UTF-8 sequence), ended in CR LF.
QByteArray foldLine(const QByteArray& line);
// A VTIMEZONE block (folded lines) for a zone as its rules stand in the year of `at`: a yearly
// STANDARD and DAYLIGHT observance where the zone changes its clocks by a weekday rule (as
// most do), else the year's changes one by one, or one STANDARD observance for a zone without
// changes. Offsets with seconds keep them.
QByteArray vtimezone(const QTimeZone& zone, foundation::Date at);

}  // namespace calendarstore
