/*
 * A button that paints itself in layers and animates its colours between an on and an off state.
 * Any state or colour change goes through animateColor, which starts the transitions; these hold
 * the colours that paintLayers reads, and are given a callback that repaints.
 * positionTitleAndImage computes the icon and title frames, and must run after a change of size,
 * font, text or image. The glow is a blurred mask of icon and title, built when first painted and
 * dropped whenever the frames or the radius change. A mouse press flips the state at once, leaving
 * the button flips it back, and a release inside emits clicked.
 */
#include "controls/flatbutton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "controls/groupopacity.h"
#include "controls/tinting.h"

namespace {

qreal nearest(qreal x) { return std::round(x); }

// Three box passes over the alpha channel approximate a Gaussian blur.
void blurAlpha(QImage& image, int radius) {
  // A radius of zero leaves the image untouched.
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  // One int per pixel, with the count widened to size_t before the multiplication so that it
  // cannot overflow int.
  std::vector<int> alpha(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    // Reading pixels as QRgb needs a 32-bit format, as the glow mask has.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = qAlpha(line[x]);
  }
  std::vector<int> buffer(alpha.size());
  // One pass blurs along rows or columns with a sliding sum, so its cost does not grow with the
  // radius. With radius 1, a row of 0 0 255 0 0 becomes 0 85 85 85 0.
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto at = [&](int i) -> int& { return alpha[horizontal ? size_t(o) * w + i : size_t(i) * w + o]; };
      int sum = 0;
      // The window around the first pixel; pixels beyond the edge count as clear, here and in the
      // loop below.
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < inner) ? at(i) : 0;
      for (int i = 0; i < inner; ++i) {
        // Written to a second buffer, because the sum must still subtract the unblurred values
        // later.
        buffer[horizontal ? size_t(o) * w + i : size_t(i) * w + o] = sum / (2 * radius + 1);
        const int out = i - radius;
        const int in = i + radius + 1;
        if (out >= 0) sum -= at(out);
        if (in < inner) sum += at(in);
      }
    }
    alpha.swap(buffer);
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = alpha[size_t(y) * w + x];
      // In premultiplied form four equal values are white at alpha a, so the mask carries shape
      // only and gets its colour when it is tinted.
      line[x] = qRgba(a, a, a, a);
    }
  }
}

}  // namespace

// The icon is its colour seen through the image's alpha: a clear colour shows nothing.
void FlatButton::paintIcon(QPainter& painter, const QImage& image, const QColor& color) const {
  if (image.isNull() || !color.isValid() || color.alpha() == 0) return;
  QColor opaque = color;
  // The tint is made from the opaque colour and the alpha is applied as painter opacity, so a fade
  // of the alpha alone needs just one tint.
  opaque.setAlpha(255);
  const qreal opacity = painter.opacity();
  painter.setOpacity(opacity * color.alphaF());
  painter.drawImage(iconRect_, tints_.tinted(image, opaque));
  painter.setOpacity(opacity);
}

FlatButton::FlatButton(QWidget* parent) : FlatButton(QString(), parent) {}

FlatButton::FlatButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      background_([this] { update(); }),
      border_([this] { update(); }),
      icon_([this] { update(); }),
      alternateIcon_([this] { update(); }),
      glow_([this] { update(); }) {
  setText(title);
  // Reached with the Tab key only; a click does not take the focus from another widget.
  setFocusPolicy(Qt::TabFocus);
  positionTitleAndImage();
}

// Setting the state from code emits no clicked, and setting the same state again does not restart
// the transitions.
void FlatButton::setOn(bool on) {
  if (on == isOn()) return;
  state_ = on ? On : Off;
  animateColor(isOn());
}

void FlatButton::animateColor(bool on) {
  removeAnimations();
  const double duration = on ? onAnimationDuration : offAnimationDuration;
  background_.transition(on ? activeButtonColor_ : buttonColor_, duration);
  border_.transition(on ? activeBorderColor_ : borderColor_, duration);
  // The title has no transition and changes colour at once.
  titleColor_ = on ? activeTextColor_ : textColor_;
  // With an alternate image the two icons cross-fade, one going clear while the other appears.
  // Without one, the single icon changes its colour.
  if (!alternateImage_.isNull()) {
    icon_.transition(on ? QColor(Qt::transparent) : iconColor_, duration);
    alternateIcon_.transition(on ? activeIconColor_ : QColor(Qt::transparent), duration);
  } else {
    icon_.transition(on ? activeIconColor_ : iconColor_, duration);
  }
  if (glowRadius_ > 0 && glowOpacity_ > 0)
    glow_.transition(on ? activeIconColor_ : QColor(Qt::transparent), duration);
  update();
}

// Only the background, its border and the glow lose their running transitions;
// the icon transitions are replaced by the next ones.
void FlatButton::removeAnimations() {
  background_.finish();
  border_.finish();
  glow_.finish();
}

// The reference should be one of the colour members that animateColor reads; the new value then
// fades in with the duration of the current state.
void FlatButton::setColor(QColor& property, const QColor& color) {
  property = color;
  animateColor(isOn());
}

void FlatButton::setMomentary(bool momentary) {
  momentary_ = momentary;
  animateColor(isOn());
}

void FlatButton::setGlowRadius(qreal radius) {
  glowRadius_ = radius;
  // The radius is blurred into the mask, so the mask must be rebuilt. The opacity is applied only
  // when drawing, so setGlowOpacity can keep it.
  invalidateGlow();
  animateColor(isOn());
}

void FlatButton::setGlowOpacity(qreal opacity) {
  glowOpacity_ = opacity;
  animateColor(isOn());
}

void FlatButton::setCornerRadius(qreal radius) {
  cornerRadius_ = radius;
  update();
}

void FlatButton::setBorderWidth(qreal width) {
  borderWidth_ = width;
  update();
}

void FlatButton::setTitle(const QString& title) {
  setText(title);
  positionTitleAndImage();
}

void FlatButton::setImage(const QImage& image) {
  image_ = image;
  if (image_.isNull()) return;
  // The size is in logical units: a 32 pixel image with a device pixel ratio of 2 gets a frame of
  // 16.
  iconRect_ = QRectF(QPointF(0, 0), image_.deviceIndependentSize());
  positionTitleAndImage();
}

void FlatButton::setAlternateImage(const QImage& image) {
  alternateImage_ = image;
  // The alternate icon shares the icon's frame; a new one re-lays out only with an image.
  if (!image_.isNull()) positionTitleAndImage();
}

void FlatButton::setImagePosition(ImagePosition position) {
  imagePosition_ = position;
  positionTitleAndImage();
}

void FlatButton::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  positionTitleAndImage();
}

void FlatButton::positionTitleAndImage() {
  const qreal W = width();
  const qreal H = height();
  const QFontMetricsF metrics(font());
  const qreal tw = metrics.horizontalAdvance(text());
  const qreal th = metrics.height();
  const qreal iw = iconRect_.width();
  const qreal ih = iconRect_.height();
  // The free space split into three equal gaps: a width of 100 with an icon of 16 and a title of
  // 54 gives 10. With the image on the left, the icon then starts at 10 and the title at 100 - 54
  // - 6 = 40. The gap turns negative when the two do not fit.
  const qreal hs = nearest((W - (iw + tw)) / 3);
  const qreal vs = nearest((H - (ih + th)) / 3);
  // Kept by the default case, which places only the title and leaves the icon where it was.
  QPointF icon = iconRect_.topLeft();
  QPointF title;
  switch (imagePosition_) {
    case ImageLeft:
      icon = {hs, nearest((H - ih) * 0.5)};
      title = {W - tw - 6, nearest((H - th) * 0.5)};
      break;
    case ImageRight:
      icon = {W - iw - hs, nearest((H - ih) * 0.5)};
      title = {2, nearest((H - th) * 0.5)};
      break;
    case ImageBelow:
      icon = {nearest((W - iw) * 0.5), H - vs - ih};
      title = {nearest((W - tw) * 0.5), 2};
      break;
    case ImageAbove:
      icon = {nearest((W - iw) * 0.5), vs};
      title = {nearest((W - tw) * 0.5), H - th - 2};
      break;
    default: {
      qreal x = 0;
      if (alignment_ & Qt::AlignRight)
        x = nearest(W - tw);
      else if (alignment_ & Qt::AlignHCenter)
        x = nearest((W - tw) * 0.5);
      title = {x, nearest((H - th) * 0.5)};
    }
  }
  iconRect_ = QRectF(icon, QSizeF(iw, ih));
  titleRect_ = QRectF(title, QSizeF(tw, th));
  // The mask was drawn from the former frames, so it no longer matches.
  invalidateGlow();
  update();
}

void FlatButton::invalidateGlow() { glowMask_ = QImage(); }

QSize FlatButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const qreal w = metrics.horizontalAdvance(text()) + iconRect_.width() + 16;
  const qreal h = std::max(metrics.height(), iconRect_.height()) + 8;
  // Rounded up so that a fraction is not cut off: a title of 40.3 with an icon of 16 gives 72.3
  // and asks for 73.
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

// Both icons are painted each time; outside a cross-fade the clear one draws nothing. A title
// colour that was never set is invalid and hides the title.
void FlatButton::paintContent(QPainter& painter) const {
  paintIcon(painter, image_, icon_.shown());
  paintIcon(painter, alternateImage_, alternateIcon_.shown());
  if (titleColor_.isValid() && !text().isEmpty()) {
    painter.setFont(font());
    painter.setPen(titleColor_);
    painter.drawText(titleRect_, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                     text());
  }
}

void FlatButton::paintEvent(QPaintEvent*) {
  // The layers get one opacity as a group, not one each, so the background does not show through
  // the icon and title of a disabled button.
  paintWithGroupOpacity(this, isEnabled() ? 1.0 : 0.5, [this](QPainter& painter) { paintLayers(painter); });
}

void FlatButton::paintLayers(QPainter& painter) const {
  const QRectF bounds = rect();
  if (background_.shown().isValid()) {
    QPainterPath path;
    path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter.fillPath(path, background_.shown());
  }
  const QColor glow = glow_.shown();
  if (glowRadius_ > 0 && glowOpacity_ > 0 && glow.isValid() && glow.alpha() > 0) {
    // Room for the blur to spread. A radius of 3 pads by 6; at a pixel ratio of 2 each pass blurs
    // by 3 pixels, so three passes reach 9 pixels, or 4.5 logical units.
    const int pad = int(std::ceil(glowRadius_ * 2));
    if (glowMask_.isNull()) {
      const qreal ratio = devicePixelRatioF();
      glowMask_ = QImage(((bounds.size() + QSizeF(2 * pad, 2 * pad)) * ratio).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
      // Set before the painter opens, so the frames can be used in logical units.
      glowMask_.setDevicePixelRatio(ratio);
      // A new QImage holds undefined pixels until it is filled.
      glowMask_.fill(Qt::transparent);
      QPainter mask(&glowMask_);
      mask.translate(pad, pad);
      // The mask is the content's alpha: paint it all in one opaque colour.
      if (!image_.isNull()) mask.drawImage(iconRect_, tinted(image_, Qt::white));
      // Both images go in whatever the state, so the mask stays valid when the button is toggled.
      if (!alternateImage_.isNull()) mask.drawImage(iconRect_, tinted(alternateImage_, Qt::white));
      mask.setFont(font());
      mask.setPen(Qt::white);
      mask.drawText(titleRect_, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text());
      // The painter must let go of the image before blurAlpha writes to its pixels.
      mask.end();
      blurAlpha(glowMask_, int(std::ceil(glowRadius_ * ratio / 2)));
    }
    QColor shadow = glow;
    // The two alphas multiply: a glow at 0.5 with an opacity of 0.6 is drawn at 0.3.
    shadow.setAlphaF(float(glow.alphaF() * glowOpacity_));
    painter.drawImage(QPointF(-pad, -pad), tints_.tinted(glowMask_, shadow));
  }
  paintContent(painter);
  // The border lies over the content, inside the bounds.
  if (borderWidth_ > 0 && border_.shown().isValid()) {
    // The pen straddles its path, so the path moves in by half the width. A border of 2 on a
    // corner of 5 runs at inset 1 with radius 4, and its outer edge follows the background's
    // corner.
    const qreal inset = borderWidth_ / 2;
    const qreal radius = std::max<qreal>(0, cornerRadius_ - inset);
    painter.setPen(QPen(border_.shown(), borderWidth_));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
  }
}

void FlatButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  positionTitleAndImage();
}

void FlatButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::FontChange) positionTitleAndImage();
  // Disabled, clicks fall through to whatever lies behind the button.
  if (event->type() == QEvent::EnabledChange) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
    update();
  }
}

void FlatButton::toggle() {
  state_ = isOn() ? Off : On;
  animateColor(isOn());
}

// The base class handler is not called, so for the mouse the pressed state is kept here and
// clicked comes from mouseReleaseEvent. Ignored presses pass on to the parent widget.
void FlatButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  mouseDown_ = true;
  pointerInside_ = true;
  toggle();
}

// The pointer's way in and out of the button while it is pressed; Qt holds back
// enter and leave events during a press, so the moves decide.
void FlatButton::mouseMoveEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // Only crossing the edge counts; without this test each move would toggle again.
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  inside ? pointerEntered() : pointerExited();
}

void FlatButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // A move may have reported the entry already, and it must not count twice.
  if (pointerInside_) return;
  pointerInside_ = true;
  pointerEntered();
}

void FlatButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (!pointerInside_) return;
  pointerInside_ = false;
  pointerExited();
}

void FlatButton::pointerEntered() {
  if (mouseDown_) toggle();
}

// Undoes the toggle of the press and ends the press, so coming back does not flip the button again
// and the release emits nothing.
void FlatButton::pointerExited() {
  if (!mouseDown_) return;
  toggle();
  mouseDown_ = false;
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release outside the button cancels the press, even without a move first.
  if (mouseDown_ && !rect().contains(event->position().toPoint())) pointerExited();
  pointerInside_ = rect().contains(event->position().toPoint());
  if (!mouseDown_) return;
  mouseDown_ = false;
  // A momentary button returns to its former state before the signal: pressed while off it emits
  // false, where a lasting one emits true.
  if (momentary_) toggle();
  Q_EMIT clicked(isOn());
}
