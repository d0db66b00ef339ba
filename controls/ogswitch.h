#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QEasingCurve>
#include <QImage>
#include <QRectF>
#include <QVariantAnimation>

// The on/off switch: a rounded track that takes the tint colour when on and a
// white knob that slides right, narrows while pressed, follows a drag and may
// carry an icon. A click, a drag across the middle or the space bar flips it and
// emits clicked(); setting the state from code animates without emitting.
class OGSwitch : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
  Q_PROPERTY(QColor knobBackgroundColor READ knobBackgroundColor WRITE setKnobBackgroundColor)
  Q_PROPERTY(QColor disabledBorderColor READ disabledBorderColor WRITE setDisabledBorderColor)
  Q_PROPERTY(QColor disabledBackgroundColor READ disabledBackgroundColor WRITE setDisabledBackgroundColor)
  Q_PROPERTY(QColor inactiveBackgroundColor READ inactiveBackgroundColor WRITE setInactiveBackgroundColor)
  Q_PROPERTY(double animationDuration MEMBER animationDuration)
  Q_PROPERTY(bool ignoreRatio MEMBER ignoreRatio)

 public:
  enum State { Off = 0, On = 1, Mixed = -1 };

  static constexpr qreal kBorderLineWidth = 1.0;
  static constexpr qreal kGoldenRatio = 1.6180339875;
  static constexpr qreal kDecreasedGoldenRatio = 1.38;
  static constexpr qreal kEnabledOpacity = 1.0;
  static constexpr qreal kDisabledOpacity = 0.5;

  explicit OGSwitch(QWidget* parent = nullptr);

  double animationDuration = 0.4;  // seconds
  bool ignoreRatio = false;        // a round knob; shows at the next redraw
  bool lockInteraction = false;    // while set, mouse and space bar are ignored

  int state() const { return state_; }
  void setState(int state);
  bool isOn() const { return state_ == On; }
  void setOn(int state, bool animated);

  QColor tintColor() const { return tintColor_; }
  void setTintColor(const QColor& color) { setLookColor(tintColor_, color); }
  QColor knobBackgroundColor() const { return knobBackgroundColor_; }
  void setKnobBackgroundColor(const QColor& color) { setLookColor(knobBackgroundColor_, color); }
  QColor disabledBorderColor() const { return disabledBorderColor_; }
  void setDisabledBorderColor(const QColor& color) { setLookColor(disabledBorderColor_, color); }
  QColor disabledBackgroundColor() const { return disabledBackgroundColor_; }
  void setDisabledBackgroundColor(const QColor& color) { setLookColor(disabledBackgroundColor_, color); }
  QColor inactiveBackgroundColor() const { return inactiveBackgroundColor_; }
  void setInactiveBackgroundColor(const QColor& color) { setLookColor(inactiveBackgroundColor_, color); }
  QImage inactiveIcon() const { return inactiveIcon_; }
  void setInactiveIcon(const QImage& icon);
  QImage activeIcon() const { return activeIcon_; }
  void setActiveIcon(const QImage& icon);

  // For switches built by an interface factory: sizes the layers and places the
  // icon from the inactive icon's size, once.
  void awakeFromNib();

  // Where the knob belongs now, in the switch's coordinates.
  QRectF knobFrame() const;
  // Brings the drawing in line with state, enabled flag and drag.
  void reloadLayerAnimated(bool animated);
  void reloadLayer() { reloadLayerAnimated(true); }

  // What is drawn now, for tests.
  QRectF shownKnobFrame() const;
  QColor shownTrackColor() const;
  QColor shownBorderColor() const;
  qreal shownOpacity() const;
  bool isAnimating() const {
    return animation_.state() == QAbstractAnimation::Running ||
           iconAnimation_.state() == QAbstractAnimation::Running;
  }
  bool isPressed() const { return isActive_; }
  // Whether the focus ring shows: focused, and the focus came from the keyboard.
  bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

  QSize sizeHint() const override { return QSize(42, 24); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Look {
    QRectF knob;
    QColor border;
    QColor fill;
    qreal opacity = 1;
  };

  void setLookColor(QColor& property, const QColor& color);
  Look targetLook() const;
  Look shownLook() const;
  void animateIcon();
  void resizeLayers();
  bool interactionBlocked() const { return !isEnabled() || lockInteraction; }

  int state_ = Off;
  QColor tintColor_ = QColor::fromRgbF(0.27f, 0.86f, 0.36f, 1.0f);
  QColor knobBackgroundColor_ = QColor::fromRgbF(1, 1, 1, 1);
  QColor disabledBorderColor_ = QColor::fromRgbF(0, 0, 0, 0.2f);
  QColor disabledBackgroundColor_ = Qt::transparent;
  QColor inactiveBackgroundColor_ = QColor::fromRgbF(0, 0, 0, 0.3f);
  QImage inactiveIcon_;
  QImage activeIcon_;

  int dragEvents_ = 0;
  bool isActive_ = false;
  bool hasDragged_ = false;
  bool isDraggingTowardsOn_ = false;
  bool keyboardFocus_ = false;  // the focus came by Tab or shortcut, or a key was used since

  bool built_ = false;
  Look from_;
  Look to_;
  QVariantAnimation animation_;
  qreal progress_ = 1;

  QRectF iconFrame_;  // inside the knob; set once by awakeFromNib()
  QImage iconFrom_;
  QImage iconTo_;
  QVariantAnimation iconAnimation_;
  qreal iconProgress_ = 1;
};
