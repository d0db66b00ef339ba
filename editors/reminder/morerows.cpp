// The link, the notes and the attachments, with files dropped on the page.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/linktext.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"

using foundation::tr;
using namespace reminderrows;

void ReminderViewControllerMac::buildMoreRows(QVBoxLayout* column) {
  QHBoxLayout* line = nullptr;
  urlView = formRow(column, &line);
  url = new TextField(urlView);
  url->setFrame(false);
  url->setPlaceholderText(tr("URL"));
  openURL = new QPushButton(tr("Open"), urlView);
  openURL->setFlat(true);
  openURL->setFixedWidth(panels::LocationRow::kOpenButtonWidth);
  openURL->hide();
  line->addWidget(url, 1);
  line->addWidget(openURL);

  // formRow hands back the new row's layout through line, which now replaces the URL row's, so the
  // URL widgets have to be added before this call.
  notesView = formRow(column, &line, 0);
  line->setContentsMargins(4, 0, 4, 0);
  notes = new TextView(notesView);
  notes->setFrameShape(QFrame::NoFrame);
  notes->setFixedHeight(kRowHeight);
  line->addWidget(notes);

  attachmentsView = new ColoredView;
  auto* attachmentsLine = new QVBoxLayout(attachmentsView);
  attachmentsLine->setContentsMargins(0, 0, 0, 0);
  attachmentsRow = new panels::AttachmentsRow(attachmentsView);
  attachmentsRow->delegate = this;
  attachmentsLine->addWidget(attachmentsRow);
  column->addWidget(attachmentsView);
  // textEdited skips text set by code, so filling in a parsed link does not run commonEnding.
  connect(url, &QLineEdit::textEdited, this, [this] { commonEnding(); });
  // textChanged also fires for setPlainText, so loaded_ keeps text set during loading from
  // counting as a change. Notes parsed later do pass and resize the row.
  connect(notes, &QTextEdit::textChanged, this, [this] {
    if (loaded_) notesDidChange();
  });
  connect(openURL, &QPushButton::clicked, this, [this] { OnOpenURL(); });
}

void ReminderViewControllerMac::OnOpenURL() {
  const std::optional<QUrl> link = linktext::openableLink(url->text());
  if (!link) return;
  leavingForApplication();
  ui::Workspace::shared().openURL(*link);
}

void ReminderViewControllerMac::notesDidChange() {
  const int lines = notes->lineCount();
  const int lineHeight = notes->fontMetrics().height();
  // One line gives kRowHeight, the height set when the row was built, and each further line adds
  // one line height, up to 150 in total. Three lines of 16 pixels ask for 32 + kRowHeight.
  notes->setFixedHeight(qMin(150, (lines - 1) * lineHeight + kRowHeight));
  updateSaveButton();
}

void ReminderViewControllerMac::attachmentsRowDidChange() { updateSaveButton(); }

void ReminderViewControllerMac::attachmentsRowWillOpenApplication() { leavingForApplication(); }

// The popover stops being transient while the panel is up. Closing the panel refreshes the save
// button.
void ReminderViewControllerMac::attachmentsRowPanelShown(bool shown) {
  if (shown)
    setPopoverTransient(false);
  else
    updateSaveButton();
}

// With currentReminder_ set the editor is closed; without one the entry is cancelled. The delegate
// carries out either.
void ReminderViewControllerMac::modalViewClicked() {
  if (!delegate_) return;
  if (currentReminder_)
    delegate_->closeReminderEditor(this);
  else
    delegate_->cancelReminderEditor(this);
}

void ReminderViewControllerMac::modalViewDidReceiveFiles(const QList<QUrl>& files) {
  attachmentsRow->appendDropped(files);
  updateSaveButton();
  activateWindow();
}

void ReminderViewControllerMac::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts on the mere presence of URLs; dropEvent then narrows them to files and ignores a drop
  // that leaves none.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ReminderViewControllerMac::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = ModalView::filesOfDrop(event->mimeData()->urls());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  modalViewDidReceiveFiles(files);
}
