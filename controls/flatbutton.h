#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRectF>

#include "controls/coloranimation.h"
#include "controls/platformcolors.h"
#include "controls/tinting.h"

// The push button of the editor pages and navigation bars: a rounded, bordered
// background with a title and up to two icons painted in one colour each. It
// switches between a normal and an active colour set with a short transition.
// Owners choose the colours, then call animateColor() with whether it is on.
class FlatButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
  Q_PROPERTY(double onAnimationDuration MEMBER onAnimationDuration)
  Q_PROPERTY(double offAnimationDuration MEMBER offAnimationDuration)
  Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius)
  Q_PROPERTY(qreal glowOpacity READ glowOpacity WRITE setGlowOpacity)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
  Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
  Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
  Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
  Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
  Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
  Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
  Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)

 public:
  enum State { Off = 0, On = 1, Mixed = -1 };
  enum ImagePosition {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6
  };

  explicit FlatButton(QWidget* parent = nullptr);
  explicit FlatButton(const QString& title, QWidget* parent = nullptr);

  // Seconds; an on transition is instant by default, an off one takes 0.1 s.
  double onAnimationDuration = 0.0;
  double offAnimationDuration = 0.1;

  int state() const { return state_; }
  // Stores the state only; callers apply the colours with animateColor().
  void setState(int state) { state_ = state; }
  bool isOn() const { return state_ == On; }
  // Sets the state and applies its colours when it differs.
  void setOn(bool on);
  // Applies the active (true) or normal colour set with transitions.
  void animateColor(bool on);

  QString title() const { return text(); }
  void setTitle(const QString& title);
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& image);
  ImagePosition imagePosition() const { return imagePosition_; }
  void setImagePosition(ImagePosition position);
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);

  bool momentary() const { return momentary_; }
  void setMomentary(bool momentary);
  qreal glowRadius() const { return glowRadius_; }
  void setGlowRadius(qreal radius);
  qreal glowOpacity() const { return glowOpacity_; }
  void setGlowOpacity(qreal opacity);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal radius);
  qreal borderWidth() const { return borderWidth_; }
  void setBorderWidth(qreal width);

  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color) { setColor(borderColor_, color); }
  QColor activeBorderColor() const { return activeBorderColor_; }
  void setActiveBorderColor(const QColor& color) { setColor(activeBorderColor_, color); }
  QColor buttonColor() const { return buttonColor_; }
  void setButtonColor(const QColor& color) { setColor(buttonColor_, color); }
  QColor activeButtonColor() const { return activeButtonColor_; }
  void setActiveButtonColor(const QColor& color) { setColor(activeButtonColor_, color); }
  QColor iconColor() const { return iconColor_; }
  void setIconColor(const QColor& color) { setColor(iconColor_, color); }
  QColor activeIconColor() const { return activeIconColor_; }
  void setActiveIconColor(const QColor& color) { setColor(activeIconColor_, color); }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color) { setColor(textColor_, color); }
  QColor activeTextColor() const { return activeTextColor_; }
  void setActiveTextColor(const QColor& color) { setColor(activeTextColor_, color); }

  // What is shown now, for tests and owners that draw beside the button.
  const ColorChannel& backgroundChannel() const { return background_; }
  const ColorChannel& borderChannel() const { return border_; }
  const ColorChannel& iconChannel() const { return icon_; }
  const ColorChannel& alternateIconChannel() const { return alternateIcon_; }
  const ColorChannel& glowChannel() const { return glow_; }
  QColor shownTextColor() const { return titleColor_; }
  QRectF iconRect() const { return iconRect_; }
  QRectF titleRect() const { return titleRect_; }
  bool isPressed() const { return mouseDown_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setColor(QColor& property, const QColor& color);
  void positionTitleAndImage();
  void removeAnimations();
  void toggle();
  void pointerEntered();
  void pointerExited();
  void paintLayers(QPainter& painter) const;
  void paintContent(QPainter& painter) const;
  void paintIcon(QPainter& painter, const QImage& image, const QColor& color) const;
  void invalidateGlow();

  int state_ = Off;
  bool mouseDown_ = false;
  bool pointerInside_ = false;
  bool momentary_ = true;
  qreal glowRadius_ = 0;
  qreal glowOpacity_ = 0;
  qreal cornerRadius_ = 4;
  qreal borderWidth_ = 1;
  QColor borderColor_ = platformcolors::darkGray();
  QColor activeBorderColor_ = Qt::white;
  QColor buttonColor_ = platformcolors::darkGray();
  QColor activeButtonColor_ = Qt::white;
  QColor iconColor_ = platformcolors::gray();
  QColor activeIconColor_ = Qt::black;
  QColor textColor_ = platformcolors::gray();
  QColor activeTextColor_ = platformcolors::gray();

  QImage image_;
  QImage alternateImage_;
  ImagePosition imagePosition_ = NoImage;
  Qt::Alignment alignment_ = Qt::AlignHCenter;

  ColorChannel background_;
  ColorChannel border_;
  ColorChannel icon_;
  ColorChannel alternateIcon_;
  ColorChannel glow_;
  QColor titleColor_;  // set without a transition; invalid until the first animateColor()

  QRectF iconRect_;
  QRectF titleRect_;
  mutable QImage glowMask_;  // blurred alpha of the icons and title, built on first use
  mutable TintedImageCache tints_;
};
