/*
 * Gives the settings panes a common form layout, focus rule and access to the stored settings,
 * with helpers for eliding labels, popup tables and a stepper reduced to its arrows. A pane builds
 * its popups and section titles here, selects rows from stored values, and writes changes through
 * settings(). setForceReload() leaves its request as a flag in that same store.
 */
#include "preferences/preferencepane.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "model/plistmanager.h"
#include "platform/foundation/userdefaults.h"

ElidedLabel::ElidedLabel(int hintCharacters, QWidget* parent)
    : QLabel(parent), hintCharacters_(hintCharacters) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The width is capped, not fixed: at 7 pixels a character and 40 characters, a 500 pixel text asks
// for 280, a 100 pixel one for 100.
QSize ElidedLabel::sizeHint() const {
  const QSize whole = QLabel::sizeHint();
  return {std::min(whole.width(), fontMetrics().averageCharWidth() * hintCharacters_), whole.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  // Eliding happens at paint time against the current width, so text() keeps the whole string and
  // a wider label shows more of it.
  painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

qint64 PopupTable::valueAt(int index) const {
  for (const auto& [row, value] : rows_)
    if (row == index) return value;
  return otherwise_;
}

std::optional<int> PopupTable::indexOf(qint64 value) const {
  // The first matching pair wins when several rows store the same value.
  for (const auto& [row, stored] : rows_)
    if (stored == value) return row;
  return std::nullopt;
}

void PopupTable::select(QComboBox* popup, qint64 value) const {
  if (const auto index = indexOf(value)) popup->setCurrentIndex(*index);
}

PreferencePane::PreferencePane(QWidget* parent) : QWidget(parent), form_(new QFormLayout(this)) {
  form_->setContentsMargins(24, 20, 24, 20);
  form_->setHorizontalSpacing(12);
  form_->setVerticalSpacing(8);
  form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form_->setFormAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The pane itself takes the focus when shown, so that no control has it.
  setFocusPolicy(Qt::ClickFocus);
}

void PreferencePane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // No control, the shortcut recorder least of all, has the keyboard when the pane appears.
  setFocus();
}

foundation::UserDefaults& PreferencePane::settings() { return PlistManager::shared().defaults(); }

void PreferencePane::setForceReload() { settings().set(true, "forceReload"); }

QComboBox* PreferencePane::popup(const QStringList& titles) {
  auto* box = new QComboBox;
  for (const QString& title : titles) {
    // A separator takes up a row, so {"A", "", "B"} puts B at index 2, and stored indexes must
    // count it.
    if (title.isEmpty())
      box->insertSeparator(box->count());
    else
      box->addItem(title);
  }
  return box;
}

void PreferencePane::selectIndex(QComboBox* popup, qint64 index) {
  // The range is checked in 64 bits before narrowing, so a huge stored number cannot wrap round to
  // a valid row.
  if (index >= 0 && index < popup->count()) popup->setCurrentIndex(int(index));
}

void PreferencePane::addSection(const QString& title) {
  auto* label = new QLabel(title);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  if (form_->rowCount() > 0) label->setContentsMargins(0, 10, 0, 0);
  form_->addRow(label);
}

Stepper::Stepper(QWidget* parent) : QSpinBox(parent) {
  lineEdit()->hide();
  // Clicking the arrows leaves the focus where it was; only the Tab key brings it here.
  setFocusPolicy(Qt::TabFocus);
}

QSize Stepper::sizeHint() const {
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
  return {up.width() + 6, QSpinBox::sizeHint().height()};
}
