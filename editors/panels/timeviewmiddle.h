#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QDateTimeEdit;

namespace panels {

enum class TimeViewMiddleStyle { No = 0, Left = 1, Right = 2 };
std::optional<TimeViewMiddleStyle> timeViewMiddleStyleFromRawValue(int raw);

// The connector between the start and end rows: a block in the rows' colour crossed by a
// chevron pointing right, in the theme's background colour.
class TimeViewMiddle : public QWidget {
  Q_OBJECT

 public:
  explicit TimeViewMiddle(QWidget* parent = nullptr);

  TimeViewMiddleStyle style = TimeViewMiddleStyle::No;
  // Only stored; shown at the next redraw.
  QColor color() const { return color_; }
  void setColor(const QColor& color) { color_ = color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::white;
};

class TimeViewDelegate {
 public:
  virtual ~TimeViewDelegate() = default;
  virtual void timeViewDidSelect(class TimeView* view) = 0;
};

// A date-and-time row with a selected fill.
class TimeView : public QWidget {
  Q_OBJECT

 public:
  explicit TimeView(QWidget* parent = nullptr);

  TimeViewDelegate* delegate = nullptr;
  QLabel* dateView;
  QDateTimeEdit* timeView;
  bool selected = false;
  bool isAllDay = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace panels
