#pragma once

#include "editors/reminder/oneline.h"

namespace maps {
class MapService;
}

namespace oneline {

// The parsers' place search over the maps layer: no region, as typed lines are searched;
// asked from any thread, it searches on the main queue and answers there.
MapSearch mapSearchOver(maps::MapService& service);

}  // namespace oneline
