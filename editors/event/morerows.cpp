/*
 * Builds three rows of the event form on top of Row, and refills popup menus. Each constructor
 * casts layout() to QHBoxLayout, so Row must already have installed a layout of that kind, and
 * then adds its controls in the order they appear. No signals are connected here: the controls are
 * public members for the owner to wire up and to show or hide.
 */
#include "editors/event/morerows.h"

#include <QHBoxLayout>
#include <QIntValidator>

namespace eventrows {

DurationRow::DurationRow(QWidget* parent) : Row({}, parent) {
  auto* line = static_cast<QHBoxLayout*>(layout());
  line->setSpacing(4);
  // The buttons share the row from the labels' edge.
  delete line->takeAt(0);
  // The tag is the button's position from the left, 0 to 6, and matches its index in buttons.
  for (int tag = 0; tag < 7; ++tag) {
    auto* button = new FlatButton(this);
    button->setMomentary(false);
    button->setBorderWidth(1);
    button->setCornerRadius(4);
    button->setFixedHeight(22);
    button->setProperty("tag", tag);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    line->addWidget(button, 1);
    buttons.append(button);
  }
}

RepeatEndRow::RepeatEndRow(QWidget* parent)
    : Row(tr("End Repeat"), parent),
      popup(new PopUpButton(this)),
      date(new panels::DatePicker(panels::DatePicker::Elements::Date, this)),
      count(new QLineEdit(this)),
      countX(new QLabel(tr("times"), this)) {
  // With the date, the count and its word hidden, the row starts out as for a repeat without an
  // end.
  date->hide();
  count->setFrame(false);
  count->setFixedWidth(40);
  count->setAlignment(Qt::AlignRight);
  count->hide();
  countX->hide();
  auto* line = static_cast<QHBoxLayout*>(layout());
  line->addWidget(date);
  line->addWidget(count);
  line->addWidget(countX);
  line->addWidget(popup);
}

TokenRow::TokenRow(const QString& labelText, QWidget* parent)
    : Row(labelText, parent), field(new TokenField(this)) {
  auto* line = static_cast<QHBoxLayout*>(layout());
  // The field takes the place of the stretch.
  delete line->takeAt(line->count() - 1);
  field->setFixedHeight(26);
  line->addWidget(field, 1);
}

void fillMenu(PopUpButton* popup, const QStringList& titles) {
  popup->clear();
  for (const QString& title : titles) {
    // The separator uses up a position too: of "A", "" and "B", the last is item 2.
    if (title.isEmpty())
      popup->insertSeparator(popup->count());
    else
      popup->addItem(title);
  }
}

}  // namespace eventrows
