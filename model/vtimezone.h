#pragma once

#include <QStringList>
#include <QTimeZone>

#include "platform/foundation/date.h"

// A short VTIMEZONE for a zone as its rules stand in the year of `at`: one yearly STANDARD
// and one DAYLIGHT observance where the zone changes its clocks by a weekday rule (as most
// do), else the year's changes one by one, or one STANDARD observance for a zone without
// changes. Unfolded content lines, from BEGIN:VTIMEZONE to END:VTIMEZONE.
QStringList vtimezoneLines(const QTimeZone& zone, foundation::Date at);
