#include "editors/panels/stepper.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace panels {

Stepper::Stepper(int tag, QWidget* parent)
    : QWidget(parent), tag_(tag), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  // As big as its arrows: a row's spare room never goes between them and their field.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (auto [button, arrow, delta] :
       {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
    button->setArrowType(arrow);
    button->setFixedSize(16, 11);
    button->setAutoRepeat(true);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, delta = delta] { step(delta); });
  }
}

void Stepper::setValue(int value) { value_ = std::clamp(value, minimum_, maximum_); }

void Stepper::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  setValue(value_);
}

void Stepper::step(int delta) {
  const int before = value_;
  setValue(value_ + delta);
  if (value_ != before) Q_EMIT stepped(this);
}

std::optional<int> typedNumber(const QString& text, int minimum) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < minimum) return std::nullopt;
  return value;
}

QHBoxLayout* fieldWithStepper(QLineEdit* field, Stepper* stepper) {
  auto* pair = new QHBoxLayout;
  pair->setContentsMargins(0, 0, 0, 0);
  // The style's spacing between controls would set the arrows apart from their number.
  pair->setSpacing(2);
  pair->addWidget(field);
  pair->addWidget(stepper);
  return pair;
}

namespace {

// Watches the end of a field's editing itself: a field with a validator announces none while
// its text is not acceptable, and an empty field is exactly that case.
class NumberWhenDone : public QObject {
 public:
  NumberWhenDone(QLineEdit* field, std::function<int()> value, int minimum)
      : QObject(field), field_(field), value_(std::move(value)), minimum_(minimum) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::editingFinished, this, [this] { showValueUnlessNumber(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const bool ends =
        event->type() == QEvent::FocusOut ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
    if (ends) showValueUnlessNumber();
    return false;
  }

 private:
  void showValueUnlessNumber() {
    if (!typedNumber(field_->text(), minimum_)) field_->setText(QString::number(value_()));
  }

  QLineEdit* field_;
  std::function<int()> value_;
  int minimum_;
};

}  // namespace

void showNumberWhenDone(QLineEdit* field, std::function<int()> value, int minimum) {
  new NumberWhenDone(field, std::move(value), minimum);
}

}  // namespace panels
