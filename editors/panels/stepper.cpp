#include "editors/panels/stepper.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace panels {

Stepper::Stepper(int tag, QWidget* parent)
    : QWidget(parent), tag_(tag), up_(new QToolButton(this)), down_(new QToolButton(this)) {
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

void showNumberWhenDone(QLineEdit* field, std::function<int()> value, int minimum) {
  QObject::connect(field, &QLineEdit::editingFinished, field, [field, value = std::move(value), minimum] {
    if (!typedNumber(field->text(), minimum)) field->setText(QString::number(value()));
  });
}

}  // namespace panels
