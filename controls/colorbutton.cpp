/*
 * Lets the user pick a colour from a pop-up grid or from one dialog shared by the whole process. A
 * click makes the button current and opens its pop-up; the grid's choice comes back through
 * colorGridDidSelect, which sets the colour and tells the delegate, or opens the dialog. Dialog
 * changes arrive in colorFromPanel and go to the current button. The panel target acts as a switch
 * there: code that sets the dialog's colour itself clears the target first and restores it
 * afterwards, so the change is not taken for the user's choice.
 */
#include "controls/colorbutton.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/colorgridview.h"
#include "controls/platformcolors.h"
#include "controls/tinting.h"
#include "model/colortag.h"
#include "model/theme.h"

namespace {

using Type = JXColorGridViewSelectionType;

// Changed only by a click or an accessibility press. As a QPointer it turns null when the button
// is destroyed, so the panel never reaches a dead one.
QPointer<JXColorButton>& currentButton() {
  static QPointer<JXColorButton> button;
  return button;
}

// The button the panel reports to: the newest button or the one that chose last.
QPointer<JXColorButton>& panelTarget() {
  static QPointer<JXColorButton> target;
  return target;
}

// The last row is filled up with transparent boxes, since the pop-up's width is worked out from
// the length of the first row.
JXColorButton::Palette defaultPalette() {
  const QColor clear = Qt::transparent;
  using namespace platformcolors;
  return {{Qt::white, gray(), darkGray(), Qt::black},
          {Qt::red, Qt::magenta, purple(), orange()},
          {Qt::yellow, clear, clear, clear}};
}

QPalette popoverPalette(bool dark) {
  QPalette palette = QApplication::palette();
  if (!dark) return palette;
  palette.setColor(QPalette::Window, QColor(44, 44, 46));
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Text, Qt::white);
  return palette;
}

}  // namespace

std::optional<JXColorGridViewSelectionType> selectionTypeFromRaw(int raw) {
  // Checked before the cast, so that 5 or -1 gives no value and not an enumerator that does not
  // exist.
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<JXColorGridViewSelectionType>(raw);
}

JXColorButton::JXColorButton(QWidget* parent) : QWidget(parent) {
  const QPalette palette = QApplication::palette();
  selectedBoxColor_ = palette.color(QPalette::Highlight);
  selectedMenuItemColor_ = palette.color(QPalette::Highlight);
  selectedMenuItemTextColor_ = palette.color(QPalette::HighlightedText);
  colors_ = defaultPalette();
  setFocusPolicy(Qt::StrongFocus);
  // The palette is set by now, because the grid's size comes from it, and setup makes the pop-up
  // that rebuildGrid needs as the grid's parent.
  setup();
  rebuildGrid();
}

JXColorButton::~JXColorButton() = default;

void JXColorButton::setup() {
  QColorDialog* panel = colorPanel();
  makePanelTarget();
  panel->setCurrentColor(customColor_);
  popover_ = new QWidget(this, Qt::Popup);
  popover_->setAttribute(Qt::WA_WindowPropagation, false);
  // Fixed when the button is made; later theme changes do not reach it.
  const bool dark = ThemeManager::shared().isDarkest();
  popover_->setPalette(popoverPalette(dark));
  popover_->setAutoFillBackground(true);
  update();
}

QColorDialog* JXColorButton::colorPanel() {
  static QPointer<QColorDialog> panel;
  // The dialog is made on first use and connected once, however many buttons there are. Its
  // handler captures no button, so it stays valid when buttons go.
  if (!panel) {
    panel = new QColorDialog();
    panel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    panel->setWindowTitle(QObject::tr("Colors"));
    QObject::connect(panel, &QColorDialog::currentColorChanged, [] { colorFromPanel(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, panel, &QObject::deleteLater);
  }
  return panel;
}

JXColorButton* JXColorButton::currentColorButton() { return currentButton(); }

void JXColorButton::makePanelTarget() { panelTarget() = this; }

bool JXColorButton::isPopoverShown() const { return popover_ && popover_->isVisible(); }

void JXColorButton::setUsesAlphaChannel(bool uses) {
  usesAlphaChannel_ = uses;
  colorPanel()->setOption(QColorDialog::ShowAlphaChannel, uses);
}

void JXColorButton::setColors(const Palette& colors) {
  colors_ = colors;
  rebuildGrid();
}

void JXColorButton::setImage(const QImage& image) {
  icon_ = image;
  updateImage();
  update();
}

void JXColorButton::setColor(const QColor& color) {
  // A colour the palette does not hold takes the custom place, from the panel.
  if (!colorReferenced(color)) setCustomColor(colorPanel()->currentColor());
  color_ = color;
  updateImage();
  update();
}

void JXColorButton::rebuildGrid() {
  // The grid on screen reads the button's numbers as it draws; it is never swapped while shown.
  if (isPopoverShown()) return;
  const QSizeF size = popoverRequiredFrameSize();
  // Deleted later, not at once: colorGridDidSelect hides the pop-up before it calls the delegate,
  // so a setter used there may rebuild while a call from the old grid is still running.
  if (grid_) grid_->deleteLater();
  grid_ = new JXColorGridView(this, QRectF(QPointF(0, 0), size), popover_);
  popover_->setFixedSize(size.toSize());
}

void JXColorButton::redrawGrid() {
  if (grid_) grid_->update();
}

// With the default numbers the width is 8 + 4 * 24 - 4 = 100. The boxes take 3 * 24 - 4 + 8 = 76
// in height, and the custom and default rows add 28 each, 132 in all.
QSizeF JXColorButton::popoverRequiredFrameSize() const {
  const qreal rows = colors_.size();
  const qreal columns = colors_.isEmpty() ? 0 : colors_.first().size();
  const qreal width =
      2 * horizontalMargin_ + columns * (boxWidth_ + horizontalBoxSpacing_) - horizontalBoxSpacing_;
  qreal height = rows * (boxHeight_ + verticalBoxSpacing_) - verticalBoxSpacing_ + 2 * verticalMargin_;
  const qreal row = 2 * verticalMargin_ + boxHeight_;
  if (usesCustomColor_) height += row;
  if (usesDefaultColor_) height += row;
  return QSizeF(width, height);
}

bool JXColorButton::colorReferenced(const QColor& color) const {
  // The default and custom colours count even while their rows are switched off.
  if (isEqualRGB(color, defaultColor_) || isEqualRGB(color, customColor_)) return true;
  for (const auto& row : colors_)
    for (const QColor& box : row)
      if (isEqualRGB(color, box)) return true;
  return false;
}

void JXColorButton::showColorPopover() {
  if (isPopoverShown()) return;
  const QSizeF size = popoverRequiredFrameSize();
  popover_->setFixedSize(size.toSize());
  redrawGrid();
  // Below the button, centred on it; above it when the screen ends below, and
  // always inside the screen.
  const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
  // A 44 by 22 button at (500, 300) puts a 100 by 132 pop-up at (472, 324). On a screen ending at
  // 400 it would reach 456, so it moves up to 300 - 132 - 2 = 166.
  QPoint origin(below.x() - int(size.width() / 2), below.y() + 2);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (origin.y() + size.height() > area.bottom())
      origin.setY(mapToGlobal(QPoint(0, 0)).y() - int(size.height()) - 2);
    // The upper bound is kept at or above the left edge, because std::clamp is undefined when its
    // bounds are reversed, as they would be for a pop-up wider than the screen.
    origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - int(size.width()))));
    origin.setY(std::max(origin.y(), area.top()));
  }
  popover_->move(origin);
  popover_->show();
}

void JXColorButton::showColorPanel() {
  QColorDialog* panel = colorPanel();
  panel->setOption(QColorDialog::ShowAlphaChannel, usesAlphaChannel_);
  // With the target cleared, colorFromPanel ignores the change made by the next line.
  panelTarget() = nullptr;
  panel->setCurrentColor(customColor_);
  makePanelTarget();
  panel->show();
  panel->raise();
  panel->activateWindow();
}

void JXColorButton::colorFromPanel() {
  QColorDialog* panel = colorPanel();
  JXColorButton* current = currentButton();
  // Drops changes made while the target is cleared, while the panel is hidden, or before any
  // button was clicked. Each change that passes reaches the delegate, so dragging in the panel can
  // call it many times.
  if (!panelTarget() || !panel->isVisible() || !current) return;
  const QColor chosen = panel->currentColor();
  current->setColor(chosen);
  current->redrawGrid();
  if (!current->colorReferenced(chosen)) current->setCustomColor(chosen);
  // The delegate hears of the button whose colour changed.
  if (current->delegate)
    current->delegate->colorButton(current, current->color(), Type::customColorSelection);
}

void JXColorButton::updateImage() {
  if (!imageIsTemplate_ || icon_.isNull()) return;
  const QColor rgb = color_.toRgb();
  // The value is the largest of the three channels, so pure blue counts as light; an opaque (100,
  // 0, 0), at 0.39, gets the light icon. A swatch at most half opaque counts as light too.
  const bool light = rgb.valueF() >= 0.5f || rgb.alphaF() <= 0.5f;
  // The tinted image replaces the icon, so image() returns it and the next tint starts from it.
  icon_ = tinted(icon_, light ? imageNormalColor_ : imageLightColor_);
  update();
}

void JXColorButton::colorGridDidSelect(std::optional<QColor> color, JXColorGridViewSelectionType type) {
  // Hidden first, because rebuildGrid does nothing while the pop-up is shown.
  popover_->hide();
  lastSelectionType = type;
  if (type == Type::customColorPanelDesired && !colorPanel()->isVisible()) {
    showColorPanel();
    updateImage();
  } else if (color) {
    setColor(*color);
    // The panel takes the colour without sending it back.
    panelTarget() = nullptr;
    colorPanel()->setCurrentColor(*color);
    updateImage();
    if (delegate) delegate->colorButton(this, *color, type);
  } else {
    updateImage();
  }
  makePanelTarget();
}

// The scan does not stop at a match, so among equal boxes the last one is taken: red dropped on a
// transparent box of the default palette swaps with the one at row 2, column 3. If both colours
// are equal, no destination is found and nothing changes.
bool JXColorButton::colorGridMoveColor(const QColor& from, const QColor& to) {
  std::optional<std::pair<int, int>> source;
  std::optional<std::pair<int, int>> destination;
  for (int r = 0; r < colors_.size(); ++r)
    for (int c = 0; c < colors_[r].size(); ++c) {
      if (isEqualRGB(colors_[r][c], from))
        source = {r, c};
      else if (isEqualRGB(colors_[r][c], to))
        destination = {r, c};
    }
  if (!source || !destination || source == destination) return false;
  Palette swapped = colors_;
  const QColor moved = swapped[source->first][source->second];
  swapped[source->first][source->second] = to;
  swapped[destination->first][destination->second] = moved;
  // During a drag the pop-up is open, so this stores the palette but leaves the grid in place.
  setColors(swapped);
  if (delegate) delegate->colorButtonDidChangeColors();
  return true;
}

bool JXColorButton::accessibilityPerformPress() {
  currentButton() = this;
  makePanelTarget();
  showColorPopover();
  return true;
}

// Accepting the press keeps it from passing to the parent, so the release comes to this button.
void JXColorButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void JXColorButton::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the button cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  accessibilityPerformPress();
}

void JXColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath swatch;
  swatch.addRoundedRect(bounds.adjusted(0, 0, 0, -0.5), borderRadius_, borderRadius_);
  // A hard shadow half a point below the swatch.
  painter.fillPath(swatch.translated(0, 0.5), QColor(0, 0, 0, int(255 * 0.2)));
  painter.fillPath(swatch, color_);
  if (borderWidth_ > 0) painter.strokePath(swatch, QPen(borderColor_, borderWidth_));
  if (icon_.isNull()) return;
  const QSizeF size = icon_.deviceIndependentSize();
  // Keeps the divisions below from dividing by zero.
  if (size.isEmpty()) return;
  // The smaller ratio fits the icon in both directions and may enlarge it. A 32 by 32 icon on a 44
  // by 22 button gets min(18 / 32, 40 / 32) = 0.5625 and is drawn 18 by 18.
  const qreal k = std::min((bounds.height() - 2 * imageVerticalPadding_) / size.height(),
                           (bounds.width() - 2 * imageHorizontalPadding_) / size.width());
  const QSizeF shown = size * k;
  painter.drawImage(QRectF(bounds.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), icon_);
}
