#include "preferences/calendareditviewcontroller.h"

#include <QComboBox>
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
#include "preferences/preferencepane.h"

namespace {

using foundation::tr;

// Far above any real name, and within what a displayname is read back up to.
constexpr qsizetype kMaxNameBytes = 1024;

bool isBlank(const QLineEdit* field) { return field->text().trimmed().isEmpty(); }

QString nameOf(const QLineEdit* field) { return ui::oneLine(field->text()).trimmed(); }

// Why the name cannot be saved; empty when it can (a blank name only keeps Save disabled).
QString nameProblem(const QLineEdit* field) {
  if (nameOf(field).toUtf8().size() > kMaxNameBytes)
    return tr("The name is too long: at most %1 bytes.").arg(kMaxNameBytes);
  return {};
}

// A name is one line, whether typed, pasted or set: what would break it becomes a space.
void keepOneLine(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
    const QString line = ui::oneLine(text);
    if (line == text) return;
    const int cursor = field->cursorPosition();
    field->setText(line);
    field->setCursorPosition(cursor);
  });
}

// Save follows the name: disabled while it is blank or too long, and the reason shown.
void checkName(QLineEdit* field, QPushButton* save, QLabel* error) {
  const QString problem = nameProblem(field);
  save->setEnabled(!isBlank(field) && problem.isEmpty());
  error->setText(problem);
  error->setVisible(!problem.isEmpty());
}

// The pop-over frame around an editor follows the editor's size (an error line comes and goes,
// wrapped to the width of the name row: a label tells its height for a width only when asked).
void fitFrame(QWidget& editor, QLabel* error) {
  const int width = std::max(editor.sizeHint().width(), editor.width()) - editor.contentsMargins().left() -
                    editor.contentsMargins().right() - 24;
  error->setMinimumHeight(error->isVisibleTo(&editor) ? error->heightForWidth(std::min(width, 260)) : 0);
  editor.adjustSize();
  if (QWidget* frame = editor.parentWidget(); frame && !frame->isWindow()) frame->adjustSize();
}

bool takesNewCalendars(const calendarstore::Source& source) {
  return !source.readOnly && source.sourceType != calendarstore::SourceType::Subscribed &&
         source.sourceType != calendarstore::SourceType::Birthdays;
}

// Where a new calendar goes above, name field and colour button in a row, Cancel and Save
// below; Save is the default.
void layOut(QWidget& editor, QLineEdit* name, JXColorButton* color, QPushButton* save, QPushButton* cancel,
            QLabel* error, QWidget* account = nullptr) {
  auto* column = new QVBoxLayout(&editor);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  if (account) {
    account->hide();
    column->addWidget(account);
  }
  auto* row = new QHBoxLayout;
  name->setMinimumWidth(180);
  row->addWidget(name, 1);
  row->addWidget(color);
  column->addLayout(row);
  error->setWordWrap(true);
  error->setTextFormat(Qt::PlainText);
  error->setStyleSheet("color: #d70015");
  // As wide as the name row, so a long reason wraps instead of widening the pop-over.
  error->setMaximumWidth(260);
  error->hide();
  column->addWidget(error);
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
      accountName(new QLabel),
      accountList(new QComboBox),
      manager_(manager) {
  setObjectName("editcalendar");
  calendarName->setPlaceholderText(tr("Name"));
  auto* account = new QWidget;
  account->setObjectName("account");
  auto* accountRow = new QHBoxLayout(account);
  accountRow->setContentsMargins(0, 0, 0, 0);
  accountRow->addWidget(accountName);
  accountRow->addWidget(accountList, 1);
  accountList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  accountList->setMinimumContentsLength(16);
  layOut(*this, calendarName, calendarColor, saveButton, cancelButton, errorText, account);
  keepOneLine(calendarName);
  setFocusProxy(calendarName);
  connect(saveButton, &QPushButton::clicked, this, &CalendarEditViewController::onSave);
  connect(cancelButton, &QPushButton::clicked, this, &CalendarEditViewController::onCancel);
  connect(calendarName, &QLineEdit::returnPressed, this, [this] {
    if (saveButton->isEnabled()) onSave();
  });
  connect(calendarName, &QLineEdit::textChanged, this, [this] {
    checkName(calendarName, saveButton, errorText);
    fitFrame(*this, errorText);
  });
  saveButton->setEnabled(false);
}

void CalendarEditViewController::viewDidLoad() {
  offerPalette(*calendarColor);
  const QColor color = calendar && calendar->color.isValid() ? calendar->color : calendarFallbackColor();
  calendarColor->setColor(color);
  calendarColor->setDefaultColor(color);
  calendarName->setText(calendar ? calendar->title : QString());
  // A new calendar says where it goes, and offers every account that takes one.
  const bool isNew = calendar && calendar->folder.isEmpty() && calendar->source;
  accountList->clear();
  if (isNew) {
    const bool list = calendar->holdsReminders && !calendar->holdsEvents;
    accountName->setText(list ? tr("New list in") : tr("New calendar in"));
    for (const calendarstore::SourcePtr& source : manager_.eventStore().sources()) {
      if (!takesNewCalendars(*source)) continue;
      accountList->addItem(ui::oneLine(source->title), source->sourceIdentifier);
      if (source->sourceIdentifier == calendar->source->sourceIdentifier)
        accountList->setCurrentIndex(accountList->count() - 1);
    }
  }
  accountName->parentWidget()->setVisible(isNew);
  checkName(calendarName, saveButton, errorText);
}

void CalendarEditViewController::onSave() {
  if (!calendar || isBlank(calendarName) || !nameProblem(calendarName).isEmpty()) return;
  // The pane's calendar stays as the store listed it until the store took the change.
  auto edited = std::make_shared<calendarstore::Calendar>(*calendar);
  if (accountName->parentWidget()->isVisibleTo(this)) {
    calendarstore::SourcePtr chosen;
    for (const calendarstore::SourcePtr& source : manager_.eventStore().sources())
      if (source->sourceIdentifier == accountList->currentData().toString() && takesNewCalendars(*source))
        chosen = source;
    if (!chosen) {
      const bool list = !calendar->holdsEvents;
      errorText->setText(
          (list ? tr("“%1” does not take new lists.") : tr("“%1” does not take new calendars."))
              .arg(accountList->currentText()));
      errorText->show();
      fitFrame(*this, errorText);
      return;
    }
    edited = manager_.eventStore().newCalendar(
        calendar->holdsEvents ? calendarstore::EntityType::Event : calendarstore::EntityType::Reminder,
        chosen);
  }
  edited->title = nameOf(calendarName);
  edited->color = calendarColor->color();
  const calendarstore::Result saved =
      manager_.withoutReload([&] { return manager_.eventStore().saveCalendar(edited); });
  if (!saved) {
    qWarning("\"%s\"", qPrintable(saved.error().message));
    // The store names the calendar by the title it was handed, the one typed; the user
    // knows it by the one it has.
    QString reason = saved.error().localizedDescription();
    if (!calendar->title.isEmpty())
      reason.replace(u'“' + edited->title + u'”', u'“' + ui::oneLine(calendar->title) + u'”');
    errorText->setText(reason);
    errorText->show();
    fitFrame(*this, errorText);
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
      cancelButton(new QPushButton(tr("Cancel"))),
      errorText(ui::plainLabel()) {
  setObjectName("editcalendarset");
  calendarName->setPlaceholderText(tr("Name"));
  layOut(*this, calendarName, calendarColor, saveButton, cancelButton, errorText);
  keepOneLine(calendarName);
  setFocusProxy(calendarName);
  connect(saveButton, &QPushButton::clicked, this, &CalendarSetEditViewController::onSave);
  connect(cancelButton, &QPushButton::clicked, this, &CalendarSetEditViewController::onCancel);
  connect(calendarName, &QLineEdit::returnPressed, this, &CalendarSetEditViewController::onSave);
  connect(calendarName, &QLineEdit::textChanged, this, [this] {
    checkName(calendarName, saveButton, errorText);
    fitFrame(*this, errorText);
  });
  saveButton->setEnabled(false);
}

void CalendarSetEditViewController::viewDidLoad() {
  offerPalette(*calendarColor);
  calendarColor->setDefaultColor(calendarFallbackColor());
  if (newSet.value_or(true)) {
    calendarColor->setColor(calendarFallbackColor());
  } else if (const CalendarSetPtr active = CalendarSets::shared().activeSet()) {
    editedId_ = CalendarSets::shared().activeId();
    calendarColor->setColor(active->color().value_or(calendarFallbackColor()));
    calendarName->setText(active->name().value_or(QString()));
  }
  checkName(calendarName, saveButton, errorText);
}

void CalendarSetEditViewController::onSave() {
  if (isBlank(calendarName) || !nameProblem(calendarName).isEmpty()) return;
  const QString name = nameOf(calendarName);
  CalendarSets& sets = CalendarSets::shared();
  if (newSet.value_or(true)) {
    CalendarSet set;
    set.setId(-1);
    set.setName(name);
    set.setColor(calendarColor->color());
    sets.save(set);
    sets.setActive(sets.count() - 1);
  } else if (const CalendarSetPtr edited = editedId_ ? sets.set(*editedId_) : nullptr) {
    // The set the editor was opened for, whichever is active by now.
    edited->setName(name);
    edited->setColor(calendarColor->color());
    sets.save(*edited);
    sets.setActive(*editedId_);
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
