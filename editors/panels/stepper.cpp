#include "editors/panels/stepper.h"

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

}  // namespace panels
