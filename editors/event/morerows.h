#pragma once

#include <QLineEdit>

#include "controls/tokenfield.h"
#include "editors/event/eventrows.h"

// The rows of the event page's second part: quick durations, the repeat end, attendees.
namespace eventrows {

// Seven small buttons that set the end from the start; their tags are 0 to 6.
class DurationRow : public Row {
  Q_OBJECT

 public:
  explicit DurationRow(QWidget* parent = nullptr);
  QList<FlatButton*> buttons;
};

// How a repeat ends: never, on a date, or after a number of occurrences.
class RepeatEndRow : public Row {
  Q_OBJECT

 public:
  explicit RepeatEndRow(QWidget* parent = nullptr);
  PopUpButton* popup;
  panels::DatePicker* date;
  QLineEdit* count;
  QLabel* countX;  // the word after the count
};

class TokenRow : public Row {
  Q_OBJECT

 public:
  explicit TokenRow(const QString& labelText, QWidget* parent = nullptr);
  TokenField* field;
};

// Replaces the popup's items by `titles`, an empty title standing for a separator, so every
// item keeps the position that the handlers count with.
void fillMenu(PopUpButton* popup, const QStringList& titles);

}  // namespace eventrows
