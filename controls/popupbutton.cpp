/*
 * Draws combo boxes that look like plain right-aligned text until the pointer, an open list or,
 * for the editable one, the text focus calls for the full control. The event handlers keep a hover
 * flag and ask for a repaint, and painting then asks showsFullForm() which of the two looks to
 * draw. The editable box also has a line edit, a child widget that paints itself, so its
 * visibility has to follow the same conditions. A label that centres its text vertically stands
 * beside them.
 */
#include "controls/popupbutton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "controls/focuswheel.h"

namespace {

// Family and weight follow the application's font for the widget class; only the size is fixed.
QFont pixelFont(const char* className) {
  QFont font = QApplication::font(className);
  font.setPixelSize(13);
  return font;
}

void drawQuietTitle(QWidget* widget, const QString& text, const QColor& color, const QFont& font,
                    const QRectF& rect, bool elide) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(color);
  // The width is measured in the font that draws the text, which need not be the widget's own.
  const QString shown = elide ? QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()) : text;
  painter.drawText(rect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, shown);
}

const QColor kQuietGrey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

}  // namespace

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {
  // Hover tracking makes Qt send the HoverMove events that event() relies on.
  setAttribute(Qt::WA_Hover);
  // The wheel's step is reported as a choice (`activated`): only a focused pop-up takes it.
  focuswheel::stepOnlyWhenFocused(this);
  // The signal carries an index, so qOverload<> picks the update() that takes no argument.
  connect(this, &QComboBox::currentIndexChanged, this, qOverload<>(&QWidget::update));
}

void PopUpButton::setCustomTitle(std::optional<QString> title) {
  customTitle_ = std::move(title);
  update();
}

void PopUpButton::setTitleColor(const QColor& color) {
  titleColor_ = color;
  update();
}

QString PopUpButton::shownTitle() const {
  // An empty custom title still counts as set and shows nothing; only nullopt falls back to the
  // chosen item.
  if (customTitle_) return *customTitle_;
  return currentIndex() >= 0 ? currentText() : QString();
}

// Lets the style add its frame and arrow around the title and icon, but never returns less than
// the title's width plus 32: a 60 pixel title gives at least 92, even if the style asks for 85.
int PopUpButton::fullFormWidth() const {
  const QString title = shownTitle();
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.currentText = title;
  if (currentIndex() >= 0) option.currentIcon = itemIcon(currentIndex());
  option.iconSize = iconSize();
  QSize content(fontMetrics().horizontalAdvance(title), fontMetrics().height());
  if (!option.currentIcon.isNull()) content.rwidth() += option.iconSize.width() + 4;
  const QSize full = style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
  return qMax(fontMetrics().horizontalAdvance(title) + 32, full.width());
}

void PopUpButton::enterEvent(QEnterEvent* event) {
  QComboBox::enterEvent(event);
  isOver_ = true;
  update();
}

void PopUpButton::leaveEvent(QEvent* event) {
  QComboBox::leaveEvent(event);
  isOver_ = false;
  update();
}

// After a choice the button shows its title at once; the pointer's next move over it brings
// the full form back.
void PopUpButton::hidePopup() {
  // Closing the list and clearing the flag removes both conditions that hold the full form.
  QComboBox::hidePopup();
  isOver_ = false;
  update();
}

bool PopUpButton::event(QEvent* event) {
  // A pointer that stayed over the button brings no new enter event after hidePopup(), so a move
  // has to set the flag. Testing the flag first saves a repaint at every further move.
  if (event->type() == QEvent::HoverMove && !isOver_) {
    isOver_ = true;
    update();
  }
  return QComboBox::event(event);
}

// The open list takes the pointer away; the control stays in its full form meanwhile.
bool PopUpButton::showsFullForm() const { return (isOver_ || view()->isVisible()) && isEnabled(); }

void PopUpButton::paintEvent(QPaintEvent*) {
  if (showsFullForm()) {
    // The platform's control, with the button's own title rather than the chosen item's.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // This must follow initStyleOption(), which fills in the chosen item's text.
    option.currentText = shownTitle();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    return;
  }
  drawQuietTitle(this, shownTitle(), titleColor_.isValid() ? titleColor_ : kQuietGrey, pixelFont("QMenu"),
                 QRectF(0, 3, width() - 2, height() - 3), true);
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  // This creates the line edit, so it has to come before the lines that use it.
  setEditable(true);
  setAttribute(Qt::WA_Hover);
  focuswheel::stepOnlyWhenFocused(this);
  // Focus changes of the field go to the field itself; the filter lets the box see them.
  lineEdit()->installEventFilter(this);
  lineEdit()->setVisible(false);
}

void ComboBox::focusInEvent(QFocusEvent* event) {
  // Keyboard focus edits the text, so the field must be there to take it.
  if (lineEdit()) lineEdit()->setVisible(true);
  QComboBox::focusInEvent(event);
  update();
}

bool ComboBox::showsFullForm() const {
  return isOver_ || view()->isVisible() || (lineEdit() && lineEdit()->hasFocus());
}

void ComboBox::hidePopup() {
  QComboBox::hidePopup();
  // The field stays if the pointer is still over the box or the text has the focus.
  if (lineEdit()) lineEdit()->setVisible(showsFullForm());
  update();
}

void ComboBox::enterEvent(QEnterEvent* event) {
  QComboBox::enterEvent(event);
  isOver_ = true;
  if (lineEdit()) lineEdit()->setVisible(true);
  update();
}

void ComboBox::leaveEvent(QEvent* event) {
  QComboBox::leaveEvent(event);
  // The flag has to fall before showsFullForm() is asked, or the field would stay visible.
  isOver_ = false;
  if (lineEdit()) lineEdit()->setVisible(showsFullForm());
  update();
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
  // While the pointer is over the box the field stays, and leaveEvent() hides it later.
  if (watched == lineEdit() && event->type() == QEvent::FocusOut && !isOver_) {
    lineEdit()->setVisible(false);
    update();
  }
  return QComboBox::eventFilter(watched, event);
}

void ComboBox::paintEvent(QPaintEvent* event) {
  if (showsFullForm()) {
    QComboBox::paintEvent(event);
    return;
  }
  drawQuietTitle(this, currentText(), kQuietGrey, pixelFont("QWidget"), QRectF(0, 3, width() - 2, height()),
                 false);
}

TextFieldAlignY::TextFieldAlignY(QWidget* parent) : TextFieldAlignY(QString(), parent) {}

TextFieldAlignY::TextFieldAlignY(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Only the vertical part of the alignment is replaced.
  setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

QRectF TextFieldAlignY::titleRect(const QRectF& platformRect, qreal cellHeight) {
  // A platform rectangle at y 10 with height 30 and a cell of 16 gives y 17. A taller cell starts
  // above the rectangle.
  return QRectF(platformRect.x(), platformRect.y() + (platformRect.height() - cellHeight) / 2,
                platformRect.width(), cellHeight);
}
