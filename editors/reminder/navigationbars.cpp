// The bars above the form: Back or Cancel, the title and Save; Delete or the one-line entry.
// Leaving the page, saving it, and what its buttons say.

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appdelegate.h"
#include "controls/flatbutton.h"
#include "editors/panels/editorbars.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/theme.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

using foundation::tr;
using namespace reminderrows;

// Builds the two bars at the top of the page and turns their clicks, and Escape, into requests to
// a delegate that closes, cancels, saves, completes or deletes. buildBars has to run first, since
// the other methods use its widgets without checking for null. The save button's meaning lives in
// saveTitle_: updateSaveButton rewrites it after edits, and OnSave reads it back to choose between
// completing and saving. An empty title hides Save and also changes how the surrounding popover
// behaves.
void ReminderViewControllerMac::buildBars(QVBoxLayout* root) {
  navigationView = new ColoredView(this);
  navigationView->setFixedHeight(44);
  auto* bar = new QHBoxLayout(navigationView);
  bar->setContentsMargins(8, 0, 8, 0);
  backButton = new QPushButton(navigationView);
  backButton->setFlat(true);
  backButton->setFixedSize(28, 28);
  backButton->setToolTip(tr("Back"));
  cancelButton = new FlatButton(tr("Cancel"), navigationView);
  navigationTitle = ui::plainLabel({}, navigationView);
  navigationTitle->setAlignment(Qt::AlignCenter);
  QFont titleFont = navigationTitle->font();
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  navigationTitle->setFont(titleFont);
  saveButton = new FlatButton(tr("Save"), navigationView);
  // Text colours are missing here because they depend on the reminder: viewDidLoad gives these two
  // red for an existing one and blue for a new one.
  for (FlatButton* button : {cancelButton, saveButton}) {
    button->setBorderWidth(0);
    button->setButtonColor(Qt::transparent);
    button->setActiveButtonColor(Qt::transparent);
    button->setMinimumWidth(70);
    button->setFixedHeight(28);
  }
  bar->addWidget(backButton);
  bar->addWidget(cancelButton);
  bar->addWidget(navigationTitle, 1);
  bar->addWidget(saveButton);
  root->addWidget(navigationView);

  toolbarView = new ColoredView(this);
  toolbarView->setFixedHeight(40);
  auto* tools = new QHBoxLayout(toolbarView);
  tools->setContentsMargins(8, 4, 8, 4);
  deleteButton = new FlatButton(tr("Delete"), toolbarView);
  deleteButton->setBorderWidth(0);
  deleteButton->setButtonColor(Qt::transparent);
  deleteButton->setActiveButtonColor(Qt::transparent);
  deleteButton->setTextColor(kRed);
  deleteButton->setActiveTextColor(kRed);
  naturalInput = new TextField(toolbarView);
  naturalInput->setPlaceholderText(tr("Buy milk tomorrow 5pm !!"));
  tools->addWidget(deleteButton);
  tools->addWidget(naturalInput, 1);
  root->addWidget(toolbarView);

  connect(backButton, &QPushButton::clicked, this, [this] { OnBack(); });
  connect(cancelButton, &QAbstractButton::clicked, this, [this] { OnCancel(); });
  connect(saveButton, &QAbstractButton::clicked, this, [this] { OnSave(); });
  connect(deleteButton, &QAbstractButton::clicked, this, [this] { OnDelete(); });
  // textEdited fires for typing but not for setText, so filling the field from code does not start
  // this. updateSaveButton comes second so that it judges the title as naturalInputChanged left
  // it.
  connect(naturalInput, &QLineEdit::textEdited, this, [this] {
    naturalInputChanged();
    updateSaveButton();
  });
  connect(naturalInput, &QLineEdit::returnPressed, this, [this] { OnNaturalInputEnter(); });
}

void ReminderViewControllerMac::OnBack() {
  if (delegate_) delegate_->closeReminderEditor(this);
}

void ReminderViewControllerMac::OnCancel() {
  if (delegate_) delegate_->cancelReminderEditor(this);
}

void ReminderViewControllerMac::OnDelete() {
  if (delegate_) delegate_->deleteReminder(this);
}

void ReminderViewControllerMac::OnSave() {
  // Taken from the row before the delegate is called, so that whatever it reads from
  // currentAttachments matches the files on screen.
  currentAttachments = attachmentsRow->files();
  if (!delegate_) return;
  // With forceDate_ even an existing reminder takes the path of a new one.
  if (!currentReminder_ || forceDate_) return delegate_->saveNewReminder(this);
  // saveTitle_ holds the untranslated key, so this comparison works in every language. "Complete"
  // lasts from viewDidLoad until the first updateSaveButton call; after that the same button saves
  // the edits.
  if (saveTitle_ == "Complete") return delegate_->completeReminder(this);
  delegate_->saveEditedReminder(this);
}

void ReminderViewControllerMac::cancelOperation() {
  // isHidden reads the button's own flag, whatever its parents' state. Back wins over Cancel, and
  // with both hidden nothing happens.
  if (!backButton->isHidden())
    OnBack();
  else if (!cancelButton->isHidden())
    OnCancel();
}

void ReminderViewControllerMac::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelOperation();
    // Escape counts as handled even when cancelOperation found no button to act for, so it does
    // not travel on to the parent widget.
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void ReminderViewControllerMac::updateSaveButton() {
  saveTitle_ = forceDate_ || !currentReminder_ ? "Save" : "Update";
  saveButton->setText(tr(saveTitle_.toUtf8().constData()));
  // Blanks are no title: the save would make a reminder without one.
  const bool empty = theTitle->text().trimmed().isEmpty();
  saveButton->setVisible(!empty);
  // The popover follows the same test as the button: transient while the title is blank,
  // ApplicationDefined once there is one.
  setPopoverTransient(empty);
  updateKeyViewLoop();
}

void ReminderViewControllerMac::showToolbar(bool showDelete, bool showNaturalInput) {
  // With both flags false the whole bar goes, not just its contents, so no empty strip stays
  // behind.
  toolbarView->setVisible(showDelete || showNaturalInput);
  deleteButton->setVisible(showDelete);
  naturalInput->setVisible(showNaturalInput);
}

void ReminderViewControllerMac::updateNavigationTitleColor() {
  QColor title = Qt::white;
  // Outside the light theme the title is white. In it, the colour picked in the form comes first,
  // then the calendar's, then dark gray. The argument of value_or is evaluated even when a colour
  // is picked, so the null check on currentCalendar is needed in either case.
  if (ThemeManager::shared().currentTheme() == Theme::Light)
    title = colorView->currentColor().value_or(currentCalendar ? currentCalendar->color
                                                               : platformcolors::darkGray());
  setTextColor(navigationTitle, title);
}

void ReminderViewControllerMac::applyBarColors() {
  panels::applyEditorBarColors(
      {navigationView, toolbarView, naturalInput, backButton, cancelButton, saveButton, deleteButton});
}

void ReminderViewControllerMac::setPopoverTransient(bool transient) {
  // When the page sits in some other kind of window the cast gives null and the call does nothing.
  if (auto* popover = qobject_cast<ui::PopoverWindow*>(window()))
    popover->setBehavior(transient ? ui::PopoverWindow::Behavior::Transient
                                   : ui::PopoverWindow::Behavior::ApplicationDefined);
}
