#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

// The composition mode that rectangle fills should use so that translucent fills
// blend like the rest of the drawing; source-over when there is no painter.
QPainter::CompositionMode currentCompositingOperation(const QPainter* painter = nullptr);

// The dot that marks an item's calendar colour; all-day items get a ring around
// a smaller dot. Near-white colours are drawn light grey so they stay visible.
class LampView : public QWidget {
  Q_OBJECT
 public:
  explicit LampView(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  bool allDay() const { return allDay_; }
  // Plain value: owners change it together with the colour, which redraws.
  void setAllDay(bool allDay) { allDay_ = allDay; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool allDay_ = false;
  QColor color_ = Qt::transparent;
};

// A button with a small dot in the colour of the active calendar set.
class LampButton : public QPushButton {
  Q_OBJECT
 public:
  explicit LampButton(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  // Plain value: the owner calls update() when it changes it on screen.
  void setColor(const QColor& color) { color_ = color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::transparent;
};

// The completion box of reminder rows: a rounded square in the row's colour,
// faint while not checked, full with a tick once checked.
class ColoredCheckbox : public QCheckBox {
  Q_OBJECT
 public:
  explicit ColoredCheckbox(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color) { color_ = color; }
  bool filled() const { return filled_; }
  void setFilled(bool filled) { filled_ = filled; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::transparent;
  bool filled_ = false;
};

// A view filled with one colour; a translucent colour tints what lies below.
class ColoredView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor color READ color WRITE setColor)
 public:
  explicit ColoredView(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::white;
};

// A container whose y axis grows downward, as every Qt widget's already does.
class FlippedView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  bool isFlipped() const { return true; }
};
