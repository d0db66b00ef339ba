#pragma once

#include <QFont>
#include <QString>

// A text with the one font its whole range is drawn in: what the pages hand the popover
// for its title while an item is held.
struct AttributedText {
  QString text;
  QFont font;
  bool operator==(const AttributedText&) const = default;
};
