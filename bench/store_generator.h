#pragma once

#include <QString>

namespace storebench {

// Writes a vdir store of `items` events below root: 10% weekly (half of those with two moved
// occurrences), 2% daily with COUNT=400, 30% with an alarm, each file with its own VTIMEZONE.
// Returns the path of one plain event's file, for the change measurement.
QString generateStore(const QString& root, int items);

// A busy person's ten years, 2017 to 2026 with a year ahead: `items` events, 1% of them weekly
// series (three in four end within two years), 0.5% short daily series, 10% all-day, 30% with
// an alarm, each file with its own VTIMEZONE. Returns one plain event's file, as above.
QString generateDecade(const QString& root, int items);

}  // namespace storebench
