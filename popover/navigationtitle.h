#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include "model/theme.h"
#include "model/viewtype.h"
#include "platform/foundation/date.h"

namespace popover {

// The today button's title: its text in runs of fonts, in one colour, cut at the tail
// when it does not fit.
struct NavigationTitle {
  struct Run {
    int start = 0;
    int length = 0;
    QFont font;
  };
  QString text;
  QList<Run> runs;
  QColor color;

  bool operator==(const NavigationTitle& other) const { return text == other.text && color == other.color; }
};

// The period title of a layout for the selected date; nothing for the three cases that
// name no layout.
std::optional<NavigationTitle> periodTitle(ViewType layout, foundation::Date selected, Theme theme);
// A view's own title (the time under the pointer), in the system font, coloured as the
// period title is.
NavigationTitle hoverTitle(const QString& text, Theme theme);
// Red in the light theme, white in every other.
QColor titleColor(Theme theme);

}  // namespace popover
