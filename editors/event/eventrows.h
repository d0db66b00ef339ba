#pragma once

#include <QLabel>
#include <QPushButton>

#include "controls/coloredviews.h"
#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "controls/textfield.h"
#include "editors/panels/datepicker.h"

// The rows of the event page. Each is a small widget with its label and controls and no
// behaviour of its own: the page fills them, listens to their controls and places them.
namespace eventrows {

// A row container: the row colour behind a label on the left and controls on the right.
class Row : public ColoredView {
  Q_OBJECT

 public:
  explicit Row(const QString& labelText = {}, QWidget* parent = nullptr);
  QLabel* label = nullptr;  // none for rows without a label
  void setLabelColor(const QColor& color);

 protected:
  // Puts a control at the right end of the row, vertically centred.
  void addTrailing(QWidget* control);
};

// One text field across the whole row: the title, the location, the link.
class TextRow : public Row {
  Q_OBJECT

 public:
  explicit TextRow(const QString& placeholder, QWidget* parent = nullptr);
  TextField* field;
};

class SwitchRow : public Row {
  Q_OBJECT

 public:
  explicit SwitchRow(const QString& labelText, QWidget* parent = nullptr);
  OGSwitch* toggle;
};

class PopUpRow : public Row {
  Q_OBJECT

 public:
  explicit PopUpRow(const QString& labelText, QWidget* parent = nullptr);
  PopUpButton* popup;
};

// The start or the end: a date field and a time field (in the all-day form the second shows
// the date and the first hides), and the weekday beside them in the all-day form.
class DateRow : public Row {
  Q_OBJECT

 public:
  explicit DateRow(const QString& labelText, QWidget* parent = nullptr);
  panels::DatePicker* date;
  panels::DatePicker* time;
  QLabel* day;
  void setAllDayForm(bool allDay);
  void setDateValue(double value);
};

class NotesRow : public Row {
  Q_OBJECT

 public:
  explicit NotesRow(QWidget* parent = nullptr);
  TextView* notes;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The bar above the form: Back or Cancel, the title, Save or Update.
class NavigationBar : public ColoredView {
  Q_OBJECT

 public:
  explicit NavigationBar(QWidget* parent = nullptr);
  QPushButton* backButton;
  FlatButton* cancelButton;
  QLabel* navigationTitle;
  FlatButton* saveButton;
};

// The bar under the form: Delete, the one-line entry, the three replies to an invitation.
class Toolbar : public ColoredView {
  Q_OBJECT

 public:
  explicit Toolbar(QWidget* parent = nullptr);
  FlatButton* deleteButton;
  TextField* naturalInput;
  FlatButton* acceptButton;
  FlatButton* maybeButton;
  FlatButton* declineButton;
};

}  // namespace eventrows
