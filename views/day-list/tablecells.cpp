/*
 * Draws the contents of list rows: text lines and icons, event cells, reminder cells with a
 * checkbox, and headers. TableItemCell places the shared fields around the title's centre line,
 * and its subclasses supply the leading mark. Labels, icons and the event mark let the pointer
 * through, so clicks there land on the cell and pass up towards the list, while the checkbox takes
 * its own clicks and reports them to the delegate.
 */
#include "views/day-list/tablecells.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "controls/coloredviews.h"
#include "controls/platformcolors.h"
#include "views/day-list/daylistlook.h"

namespace {

constexpr int kLeadingText = 36;  // where every text of an item cell starts
constexpr int kTrailing = 12;
constexpr int kIconSize = 16;

using daylist::withAlpha;

bool darkLook(const daylist::DayListLookPtr& look) { return look && !look->light; }

template <typename T>
T* passive(T* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace

CellLabel::CellLabel(QWidget* parent) : QWidget(parent), font_(daylist::listFont(13, QFont::Normal)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CellLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  shown_.clear();
  update();
}

void CellLabel::setTextColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void CellLabel::setStrikeOut(bool strikeOut) {
  if (strikeOut == font_.strikeOut()) return;
  font_.setStrikeOut(strikeOut);
  update();
}

void CellLabel::setTextFont(const QFont& font) {
  if (font == font_) return;
  // The strike-out is a state of the label, not of the font handed in, so it survives a change of
  // font.
  const bool strikeOut = font_.strikeOut();
  font_ = font;
  font_.setStrikeOut(strikeOut);
  shown_.clear();
  update();
}

void CellLabel::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter painter(this);
  painter.setFont(font_);
  // Eliding is put off until painting, when the width is known; setText(), setTextFont() and
  // resizes clear shown_ to force it again.
  if (shown_.isEmpty()) shown_ = QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
  painter.setPen(color_);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_);
}

void CellLabel::resizeEvent(QResizeEvent*) { shown_.clear(); }

CellImageView::CellImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CellImageView::setImage(const QPixmap& image) {
  image_ = image;
  update();
}

void CellImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), image_);
}

TableItemCell::TableItemCell(bool hasLocation, bool hasDate, QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  title = new CellLabel(this);
  if (hasLocation) location = new CellLabel(this);
  if (hasDate) date = new CellLabel(this);
  icon1 = new CellImageView(this);
  icon2 = new CellImageView(this);
  icon1->hide();
  icon2->hide();
}

void TableItemCell::setTextSizeOffset(int offset) {
  if (offset == offset_) return;
  offset_ = offset;
  layoutFields();
}

void TableItemCell::narrowTitle(const QWidget* icon) {
  if (icon == narrowedTo_) return;
  narrowedTo_ = icon;
  layoutFields();
}

void TableItemCell::resizeEvent(QResizeEvent*) { layoutFields(); }

void TableItemCell::layoutFields() {
  const int titleHeight = 18 + offset_;
  const int lineHeight = 17 + offset_;
  const int lines = (location ? 1 : 0) + (date ? 1 : 0);
  // Centres the block of lines. At height 45 with no size offset and one line below the title, y
  // is (45 - 18 - 17) / 2 = 5 and the title's centre is at 14.
  int y = (height() - titleHeight - lines * lineHeight) / 2;
  const int titleCentre = y + titleHeight / 2;
  const int textWidth = std::max(0, width() - kLeadingText - kTrailing);

  if (QWidget* mark = leadingMark()) {
    const QSize size = mark->size();
    mark->move((kLeadingText - size.width()) / 2, titleCentre - size.height() / 2);
  }
  icon1->setGeometry(width() - kTrailing - kIconSize, titleCentre - kIconSize / 2, kIconSize, kIconSize);
  icon2->setGeometry(icon1->x() - 4 - kIconSize, icon1->y(), kIconSize, kIconSize);
  // The icons must have their places by now, since a narrowed title ends 4 points before one of
  // them. In a cell 300 wide, icon1 starts at 272 and icon2 at 252: the full title is 252 wide,
  // and narrowed to icon2 it is 252 - 36 - 4 = 212.
  const int titleWidth = narrowedTo_ ? std::max(0, narrowedTo_->x() - kLeadingText - 4) : textWidth;
  title->setGeometry(kLeadingText, y, titleWidth, titleHeight);
  y += titleHeight;
  // A layout without a time moves its location up to the line directly below the title.
  for (CellLabel* line : {date, location}) {
    if (!line) continue;
    line->setGeometry(kLeadingText, y, textWidth, lineHeight);
    y += lineHeight;
  }
}

TableCellViewEvent::TableCellViewEvent(bool hasLocation, bool hasDate, QWidget* parent)
    : TableItemCell(hasLocation, hasDate, parent) {
  lampView = passive(new LampView(this));
  lampView->resize(16, 16);
}

QWidget* TableCellViewEvent::leadingMark() const { return lampView; }

void TableCellViewEvent::paintEvent(QPaintEvent*) {
  // Here event is the cell's record; the paint event has no name.
  if (!event) return;
  QPainter painter(this);
  const QRectF bounds = rect();
  using Status = calendarstore::ParticipantStatus;
  if (!event->invitationStatus) {
    if (look && look->highlightAllDay && event->allDay)
      painter.fillRect(bounds, withAlpha(event->color, 0.1));
    return;
  }
  const Status status = *event->invitationStatus;
  const bool cancelled = event->event && event->event->status == calendarstore::EventStatus::Canceled;
  // A cancelled event gets the flat tint even where the invitation was accepted, because this test
  // comes first.
  if (status == Status::Declined || cancelled) {
    painter.fillRect(bounds, darkLook(look) ? withAlpha(Qt::white, 0.1) : withAlpha(Qt::black, 0.05));
    return;
  }
  if (status == Status::Accepted) return;

  // Stripes at 45 degrees, 9 points apart and 8 wide, so neighbours overlap and
  // the overlaps (twice the alpha) make the pattern; their ends lie outside the cell.
  QColor stroke = darkLook(look) ? withAlpha(Qt::white, 0.1) : withAlpha(Qt::black, 0.1);
  if (status == Status::Tentative) stroke = withAlpha(event->color, 0.05);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(bounds);
  painter.setPen(QPen(stroke, 8, Qt::SolidLine, Qt::FlatCap));
  const qreal h = bounds.height();
  // A stripe starts at x on the lower edge and reaches the upper edge h further right, so starting
  // at least h left of the cell is what covers the upper left corner. Stripes 9 apart along x lie
  // 9 / √2, about 6.4, apart when measured across, which is less than their width of 8.
  const qreal s = std::max(bounds.width(), h);
  for (qreal x = bounds.left() - s; x <= bounds.left() + bounds.width(); x += 9)
    painter.drawLine(QPointF(x - 4, bounds.top() + h + 4), QPointF(x + h + 4, bounds.top() - 4));
}

TableCellViewReminder::TableCellViewReminder(bool hasLocation, bool hasDate, QWidget* parent)
    : TableItemCell(hasLocation, hasDate, parent) {
  checkBox = new ColoredCheckbox(this);
  checkBox->resize(20, 20);
  checkBox->setFocusPolicy(Qt::NoFocus);
  checkBox->setMouseTracking(true);
  connect(checkBox, &QAbstractButton::clicked, this, &TableCellViewReminder::onCheckbox);
}

QWidget* TableCellViewReminder::leadingMark() const { return checkBox; }

void TableCellViewReminder::onCheckbox() {
  // The list keeps the pending tick, so it outlives reloads that hand this cell
  // another row.
  if (delegate && reminder) delegate->reminderCellTicked(this, checkBox->isChecked());
}

GroupRowBackgroundView::GroupRowBackgroundView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupRowBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool dark = darkLook(look);
  painter.fillRect(rect(), look ? look->background : QColor(Qt::white));
  const QColor line = dark ? platformcolors::darkGray() : QColor(230, 231, 234);
  painter.fillRect(QRectF(geometry().left() + 15, height() - 8, width() - 30, 1), line);
}

TableGroupRow::TableGroupRow(QWidget* parent) : TableRowView(parent) {
  // Created first so that it lies beneath the date label: later siblings are stacked above earlier
  // ones.
  backgroundView = new GroupRowBackgroundView(this);
  date = new CellLabel(this);
}

void TableGroupRow::resizeEvent(QResizeEvent* event) {
  TableRowView::resizeEvent(event);
  layoutHeader();
}

void TableGroupRow::layoutHeader() {
  backgroundView->setGeometry(rect());
  // Needs a font sized in pixels, as pixelSize() is -1 otherwise. With 13 pixels and a header 38
  // high, the line is 18 high and starts at 38 - 13 - 18 = 7, ending 5 above the separator.
  const int lineHeight = date->textFont().pixelSize() + 5;
  date->setGeometry(15, height() - 13 - lineHeight, std::max(0, width() - 30), lineHeight);
}
