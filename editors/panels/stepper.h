#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace panels {

// Up and down arrows that step a whole number within bounds; `tag` tells the owner which
// of its steppers spoke.
class Stepper : public QWidget {
  Q_OBJECT

 public:
  explicit Stepper(int tag = 0, QWidget* parent = nullptr);

  int tag() const { return tag_; }
  int value() const { return value_; }
  void setValue(int value);  // clamped; sends nothing
  void setRange(int minimum, int maximum);

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 Q_SIGNALS:
  // The user stepped it.
  void stepped(panels::Stepper* stepper);

 private:
  void step(int delta);

  int tag_;
  int value_ = 1;
  int minimum_ = 1;
  int maximum_ = 999;
  QToolButton* up_;
  QToolButton* down_;
};

// A number field is typed over like any text field: while its text is no whole number of at
// least `minimum` (an empty field on the way from 1 to 3), the value stays and the text is
// left as typed; when the editing ends that way, the field shows `value()` again.
std::optional<int> typedNumber(const QString& text, int minimum = 1);
// The number field and its stepper in a row, the arrows against the field they step.
QHBoxLayout* fieldWithStepper(QLineEdit* field, Stepper* stepper);
void showNumberWhenDone(QLineEdit* field, std::function<int()> value, int minimum = 1);

}  // namespace panels
