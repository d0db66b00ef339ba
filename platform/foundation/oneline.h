#pragma once

#include <QString>

namespace foundation {

// A name read from outside as one line: line breaks, other control characters (ESC) and
// bidirectional embeddings, overrides and isolates become spaces.
QString oneLine(const QString& name);

}  // namespace foundation
