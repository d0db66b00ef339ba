#pragma once

#include <QString>

namespace storebench {

// Writes a vdir store of `items` events below root: 10% weekly (half of those with two moved
// occurrences), 2% daily with COUNT=400, 30% with an alarm, each file with its own VTIMEZONE.
// Returns the path of one plain event's file, for the change measurement.
QString generateStore(const QString& root, int items);

}  // namespace storebench
