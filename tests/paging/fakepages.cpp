#include "tests/paging/fakepages.h"

#include "platform/foundation/date.h"

namespace pagingtest {

QString FakePage::day() const {
  return date_ ? foundation::toDateTime(*date_).date().toString(Qt::ISODate) : QStringLiteral("none");
}

void FakePage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  static const QColor tints[] = {QColor(253, 226, 214), QColor(255, 255, 255), QColor(214, 232, 253)};
  // An unset property reads as 0. Only the tint is clamped; the number drawn below is the real
  // one.
  const int index = property("identifier").toInt();
  painter.fillRect(rect(), tints[std::clamp(index, 0, 2)]);
  painter.setPen(QColor(60, 60, 60));
  // A one pixel outline falls just past the right and bottom of its rectangle, so without the -1
  // those edges would be clipped.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  QFont font = painter.font();
  font.setPixelSize(22);
  painter.setFont(font);
  painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("page %1\n%2").arg(index).arg(day()));
}

void registerFakePages() {
  for (const char* nib :
       {"MonthView", "MonthViewCW", "MiniMonth", "AgendaView", "WeekView", "YearView", "YearViewLandscape"})
    resources::InterfaceRegistry::shared().registerWidget(
        "", nib, [](QWidget* parent) { return new FakePage(parent); });
}

}  // namespace pagingtest
