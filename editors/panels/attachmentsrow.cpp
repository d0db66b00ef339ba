/*
 * Shows the files attached to an item as tokens and lets the user add, open, find and remove them.
 * The token field itself holds the list as local file URLs: files() reads it out as paths, while
 * setFiles() and append() write it back. The open panel, a drop on the field and a drop on the
 * page each register the file with the shared Workspace before it is listed. The menu actions use
 * the selected token indexes as indexes into files(), so the two must stay in step.
 */
#include "editors/panels/attachmentsrow.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include "model/texthelpers.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/workspace.h"

namespace panels {

AttachmentsRow::AttachmentsRow(QWidget* parent)
    : QWidget(parent), attachments(new TokenField(this)), attachmentsAdd(new QPushButton(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(8, 4, 8, 4);
  line->setSpacing(8);
  attachments->tag = 1;
  attachments->delegate = this;
  // Files come from the add button and from drops; typed text names no file.
  attachments->setAcceptsTyping(false);
  attachments->setFixedHeight(28);
  attachments->setToolTip(foundation::tr("Attachments"));
  line->addWidget(attachments, 1);
  attachmentsAdd->setText(QStringLiteral("+"));
  attachmentsAdd->setFixedWidth(28);
  attachmentsAdd->setToolTip(foundation::tr("Add Attachment"));
  line->addWidget(attachmentsAdd);
  attachments->installEventFilter(this);
  connect(attachmentsAdd, &QPushButton::clicked, this, [this] { OnAddAttachment(); });
  connect(attachments, &TokenField::tokensChanged, this, [this] {
    if (delegate) delegate->attachmentsRowDidChange();
  });
}

QStringList AttachmentsRow::files() const {
  QStringList all;
  // Only files: a stray text entry must never reach the save as an empty path, which would
  // stop the copy of every file after it.
  for (const QVariant& object : attachments->objectValue())
    if (object.userType() == QMetaType::QUrl && object.toUrl().isLocalFile())
      all.append(object.toUrl().toLocalFile());
  return all;
}

void AttachmentsRow::setFiles(const QStringList& files) {
  // append() adds to what the field holds, so the old tokens have to go first.
  attachments->setObjectValue({});
  append(files);
}

// Reads the whole list, adds to its end and writes it back. Duplicates are kept: the same path
// added twice gives two tokens.
void AttachmentsRow::append(const QStringList& files) {
  QVariantList objects = attachments->objectValue();
  for (const QString& file : files) objects.append(QUrl::fromLocalFile(file));
  attachments->setObjectValue(objects);
}

std::optional<QString> AttachmentsRow::displayStringForRepresentedObject(TokenField*,
                                                                         const QVariant& object) {
  return displayString(object.toUrl().toLocalFile(), nameLength);
}

QMenu* AttachmentsRow::menuForRepresentedObject(TokenField* field, const QVariant&) {
  QMenu* menu = menuForSelection(field);
  // aboutToHide comes before the chosen action runs, so clearing the selection right here would
  // leave the action nothing to work on.
  connect(menu, &QMenu::aboutToHide, this, [this] { clearSelectionSoon(); });
  return menu;
}

void AttachmentsRow::clearSelectionSoon() {
  // The timer dies with the row, and the guarded pointer covers a field deleted before it.
  QPointer<TokenField> field(attachments);
  QTimer::singleShot(500, this, [field] {
    if (field) field->clearSelection();
  });
}

// Folders are no attachments.
QVariantList AttachmentsRow::objectsForDroppedFiles(TokenField*, const QList<QUrl>& files) {
  QVariantList objects;
  // A URL that is not a local file gives an empty path, which is no file either, so it is left out
  // along with folders.
  for (const QUrl& file : files)
    if (QFileInfo(file.toLocalFile()).isFile()) objects.append(file);
  return objects;
}

void AttachmentsRow::appendDropped(const QList<QUrl>& files) {
  QStringList paths;
  for (const QUrl& file : files) {
    if (!file.isLocalFile()) continue;
    ui::Workspace::shared().addChosenFile(file.toLocalFile());
    paths.append(QFileInfo(file.toLocalFile()).absoluteFilePath());
  }
  append(paths);
}

// A file dropped on the field is the user's own pick, as one dropped on the page: Open may open
// it before the save copies it. Only the drop itself counts, not a drag passing over.
bool AttachmentsRow::eventFilter(QObject* watched, QEvent* event) {
  // A field that can't be edited takes no file, so nothing is registered for it.
  if (watched == attachments && event->type() == QEvent::Drop && attachments->isEditable()) {
    const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
    for (const QUrl& file : data ? data->urls() : QList<QUrl>())
      if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile())
        ui::Workspace::shared().addChosenFile(file.toLocalFile());
  }
  // The base class returns false here, so the drop goes on to the field, which makes the tokens.
  return QWidget::eventFilter(watched, event);
}

QString AttachmentsRow::displayString(const QString& file, int length) {
  return truncate(QFileInfo(file).fileName(), length, TruncationPosition::middle, QStringLiteral("..."));
}

QMenu* AttachmentsRow::menuForSelection(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const QList<int> rows = selectedRows();
  if (rows.size() == 1)
    menu->addAction(ui::menuText(QFileInfo(files().at(rows.first())).fileName()))->setEnabled(false);
  // With several tokens selected there is no name above, and QMenu hides a separator at its top by
  // default.
  menu->addSeparator();
  menu->addAction(foundation::tr("Open"), this, [this] { OnAttachmentOpen(); });
  menu->addAction(foundation::tr("Show in Folder"), this, [this] { OnAttachmentShowInFolder(); });
  menu->addSeparator();
  menu->addAction(foundation::tr("Remove"), this, [this] { OnAttachmentRemove(); });
  return menu;
}

void AttachmentsRow::OnAttachmentOpen() {
  const QStringList all = files();
  for (int row : selectedRows()) {
    opening();
    ui::Workspace::shared().openURL(QUrl::fromLocalFile(all.at(row)));
  }
}

void AttachmentsRow::OnAttachmentShowInFolder() {
  const QStringList all = files();
  for (int row : selectedRows()) {
    opening();
    ui::Workspace::shared().openURL(QUrl::fromLocalFile(QFileInfo(all.at(row)).absolutePath()));
  }
}

void AttachmentsRow::OnAttachmentRemove() {
  // The field reports the change.
  attachments->removeSelectedTokens();
}

void AttachmentsRow::OnAddAttachment() {
  // The guarded pointer turns null once the closed panel is deleted, so a click while one is up
  // does nothing and a later one opens a new panel.
  if (panel_) return;
  panel_ = new QFileDialog(window(), foundation::tr("Add Attachment"));
  panel_->setFileMode(QFileDialog::ExistingFile);
  panel_->setAttribute(Qt::WA_DeleteOnClose);
  panel_->setWindowFlag(Qt::WindowStaysOnTopHint);
  if (delegate) delegate->attachmentsRowPanelShown(true);
  QPointer<AttachmentsRow> self(this);
  connect(panel_, &QFileDialog::finished, this, [self](int result) {
    if (!self) return;
    // Copied out before the delegate runs, while the panel is still there to ask.
    const QStringList chosen = self->panel_ ? self->panel_->selectedFiles() : QStringList();
    // Sent on cancel too, so that the true from above is followed by a false whichever way the
    // user answers.
    if (self->delegate) self->delegate->attachmentsRowPanelShown(false);
    if (result != QDialog::Accepted || chosen.isEmpty()) return;
    // The user's own pick, so it may be opened before the save copies it.
    ui::Workspace::shared().addChosenFile(chosen.first());
    self->append({QFileInfo(chosen.first()).absoluteFilePath()});
    if (self->delegate) self->delegate->attachmentsRowDidChange();
  });
  // Returns at once; the answer arrives through finished.
  panel_->open();
}

QList<int> AttachmentsRow::selectedRows() const { return attachments->selectedIndexes(); }

void AttachmentsRow::opening() {
  if (delegate) delegate->attachmentsRowWillOpenApplication();
}

}  // namespace panels
