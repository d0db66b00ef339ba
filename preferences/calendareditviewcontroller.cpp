#include "preferences/calendareditviewcontroller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

namespace {

using foundation::tr;

bool isBlank(const QLineEdit* field) { return field->text().trimmed().isEmpty(); }

// Name field and colour button in a row, Cancel and Save below; Save is the default.
void layOut(QWidget& editor, QLineEdit* name, JXColorButton* color, QPushButton* save, QPushButton* cancel,
            QLabel* error = nullptr) {
  auto* column = new QVBoxLayout(&editor);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  name->setMinimumWidth(180);
  row->addWidget(name, 1);
  row->addWidget(color);
  column->addLayout(row);
  if (error) {
    error->setWordWrap(true);
    error->setStyleSheet("color: #d70015");
    error->hide();
    column->addWidget(error);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
  save->setDefault(true);
  save->setAutoDefault(true);
}

// Escape cancels, as it closes a pop-over.
bool cancels(QKeyEvent* event) {
  return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
}

void offerPalette(JXColorButton& button) {
  button.setDefaultColorTitle(tr("Default"));
  button.setCustomColorTitle(tr("Custom"));
  button.setColors(calendarPalette());
}

}  // namespace

const JXColorButton::Palette& calendarPalette() {
  static const JXColorButton::Palette palette = {
      {QColor(255, 41, 104), QColor(255, 149, 0), QColor(255, 204, 0), QColor(99, 218, 56)},
      {QColor(27, 173, 248), QColor(204, 115, 225), QColor(162, 132, 94), QColor(0, 0, 0)}};
  return palette;
}

QColor calendarFallbackColor() { return QColor(27, 173, 248); }

// --- CalendarEditViewController ----------------------------------------------

CalendarEditViewController::CalendarEditViewController(EventStoreManager& manager, QWidget* parent)
    : QWidget(parent),
      calendarColor(new JXColorButton),
      calendarName(new QLineEdit),
      saveButton(new QPushButton(tr("Save"))),
      cancelButton(new QPushButton(tr("Cancel"))),
      errorText(ui::plainLabel()),
      manager_(manager) {
  setObjectName("editcalendar");
  calendarName->setPlaceholderText(tr("Name"));
  layOut(*this, calendarName, calendarColor, saveButton, cancelButton, errorText);
  setFocusProxy(calendarName);
  connect(saveButton, &QPushButton::clicked, this, &CalendarEditViewController::onSave);
  connect(cancelButton, &QPushButton::clicked, this, &CalendarEditViewController::onCancel);
  connect(calendarName, &QLineEdit::returnPressed, this, [this] {
    if (saveButton->isEnabled()) onSave();
  });
  connect(calendarName, &QLineEdit::textChanged, this, [this] {
    saveButton->setEnabled(!isBlank(calendarName));
    errorText->hide();
  });
  saveButton->setEnabled(false);
}

void CalendarEditViewController::viewDidLoad() {
  offerPalette(*calendarColor);
  const QColor color = calendar && calendar->color.isValid() ? calendar->color : calendarFallbackColor();
  calendarColor->setColor(color);
  calendarColor->setDefaultColor(color);
  calendarName->setText(calendar ? calendar->title : QString());
  saveButton->setEnabled(!isBlank(calendarName));
}

void CalendarEditViewController::onSave() {
  if (!calendar || isBlank(calendarName)) return;
  // The pane's calendar stays as the store listed it until the store took the change.
  auto edited = std::make_shared<calendarstore::Calendar>(*calendar);
  edited->title = calendarName->text().trimmed();
  edited->color = calendarColor->color();
  const calendarstore::Result saved =
      manager_.withoutReload([&] { return manager_.eventStore().saveCalendar(edited); });
  if (!saved) {
    qWarning("\"%s\"", qPrintable(saved.error().message));
    errorText->setText(saved.error().localizedDescription());
    errorText->show();
    adjustSize();
    return;
  }
  saved_ = edited;
  if (delegate) delegate->calendarEditDidSave();
}

void CalendarEditViewController::onCancel() {
  if (delegate) delegate->calendarEditDidCancel();
}

void CalendarEditViewController::keyPressEvent(QKeyEvent* event) {
  if (cancels(event)) return onCancel();
  QWidget::keyPressEvent(event);
}

// --- CalendarSetEditViewController -------------------------------------------

CalendarSetEditViewController::CalendarSetEditViewController(QWidget* parent)
    : QWidget(parent),
      calendarColor(new JXColorButton),
      calendarName(new QLineEdit),
      saveButton(new QPushButton(tr("Save"))),
      cancelButton(new QPushButton(tr("Cancel"))) {
  setObjectName("editcalendarset");
  calendarName->setPlaceholderText(tr("Name"));
  layOut(*this, calendarName, calendarColor, saveButton, cancelButton);
  setFocusProxy(calendarName);
  connect(saveButton, &QPushButton::clicked, this, &CalendarSetEditViewController::onSave);
  connect(cancelButton, &QPushButton::clicked, this, &CalendarSetEditViewController::onCancel);
  connect(calendarName, &QLineEdit::returnPressed, this, &CalendarSetEditViewController::onSave);
  connect(calendarName, &QLineEdit::textChanged, this,
          [this] { saveButton->setEnabled(!isBlank(calendarName)); });
  saveButton->setEnabled(false);
}

void CalendarSetEditViewController::viewDidLoad() {
  offerPalette(*calendarColor);
  calendarColor->setDefaultColor(calendarFallbackColor());
  if (newSet.value_or(true)) {
    calendarColor->setColor(calendarFallbackColor());
  } else if (const CalendarSetPtr active = CalendarSets::shared().activeSet()) {
    calendarColor->setColor(active->color().value_or(calendarFallbackColor()));
    calendarName->setText(active->name().value_or(QString()));
  }
  saveButton->setEnabled(!isBlank(calendarName));
}

void CalendarSetEditViewController::onSave() {
  if (isBlank(calendarName)) return;
  const QString name = calendarName->text().trimmed();
  CalendarSets& sets = CalendarSets::shared();
  if (newSet.value_or(true)) {
    CalendarSet set;
    set.setId(-1);
    set.setName(name);
    set.setColor(calendarColor->color());
    sets.save(set);
    sets.setActive(sets.count() - 1);
  } else if (const CalendarSetPtr active = sets.activeSet()) {
    active->setName(name);
    active->setColor(calendarColor->color());
    sets.save(*active);
    if (const std::optional<int> id = active->id()) sets.setActive(*id);
  }
  if (delegate) delegate->calendarSetEditDidSave();
}

void CalendarSetEditViewController::onCancel() {
  if (delegate) delegate->calendarSetEditDidCancel();
}

void CalendarSetEditViewController::keyPressEvent(QKeyEvent* event) {
  if (cancels(event)) return onCancel();
  QWidget::keyPressEvent(event);
}

void CalendarSetEditViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  calendarName->setFocus();
}
