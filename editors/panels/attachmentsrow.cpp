#include "editors/panels/attachmentsrow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "model/texthelpers.h"
#include "platform/foundation/localization.h"
#include "platform/ui/workspace.h"

namespace panels {

namespace {

constexpr int kFileRole = Qt::UserRole + 1;

}  // namespace

AttachmentsRow::AttachmentsRow(QWidget* parent)
    : QWidget(parent), attachments(new QListWidget(this)), attachmentsAdd(new QPushButton(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(8, 4, 8, 4);
  line->setSpacing(8);
  attachments->setFlow(QListView::LeftToRight);
  attachments->setWrapping(true);
  attachments->setResizeMode(QListView::Adjust);
  attachments->setSpacing(2);
  attachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
  attachments->setFrameShape(QFrame::NoFrame);
  attachments->setContextMenuPolicy(Qt::CustomContextMenu);
  attachments->setFixedHeight(28);
  attachments->setToolTip(foundation::tr("Attachments"));
  line->addWidget(attachments, 1);
  attachmentsAdd->setText(QStringLiteral("+"));
  attachmentsAdd->setFixedWidth(28);
  attachmentsAdd->setToolTip(foundation::tr("Add Attachment"));
  line->addWidget(attachmentsAdd);
  connect(attachmentsAdd, &QPushButton::clicked, this, [this] { OnAddAttachment(); });
  connect(attachments, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    QListWidgetItem* item = attachments->itemAt(at);
    if (!item) return;
    if (!item->isSelected()) {
      attachments->clearSelection();
      item->setSelected(true);
    }
    QMenu* menu = menuForSelection(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(attachments->viewport()->mapToGlobal(at));
  });
}

QStringList AttachmentsRow::files() const {
  QStringList all;
  for (int row = 0; row < attachments->count(); ++row)
    all.append(attachments->item(row)->data(kFileRole).toString());
  return all;
}

void AttachmentsRow::setFiles(const QStringList& files) {
  attachments->clear();
  append(files);
}

void AttachmentsRow::append(const QStringList& files) {
  for (const QString& file : files) {
    auto* item = new QListWidgetItem(displayString(file), attachments);
    item->setData(kFileRole, file);
    item->setToolTip(QFileInfo(file).fileName());
  }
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

QString AttachmentsRow::displayString(const QString& file) {
  return truncate(QFileInfo(file).fileName(), 10, TruncationPosition::middle, QStringLiteral("..."));
}

QMenu* AttachmentsRow::menuForSelection(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const QList<int> rows = selectedRows();
  if (rows.size() == 1) menu->addAction(QFileInfo(files().at(rows.first())).fileName())->setEnabled(false);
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
  const QList<int> rows = selectedRows();
  if (rows.isEmpty()) return;
  // From the last, so the rows counted before the removal stay right.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete attachments->takeItem(*it);
  if (delegate) delegate->attachmentsRowDidChange();
}

void AttachmentsRow::OnAddAttachment() {
  if (panel_) return;
  panel_ = new QFileDialog(window(), foundation::tr("Add Attachment"));
  panel_->setFileMode(QFileDialog::ExistingFile);
  panel_->setAttribute(Qt::WA_DeleteOnClose);
  panel_->setWindowFlag(Qt::WindowStaysOnTopHint);
  if (delegate) delegate->attachmentsRowPanelShown(true);
  QPointer<AttachmentsRow> self(this);
  connect(panel_, &QFileDialog::finished, this, [self](int result) {
    if (!self) return;
    const QStringList chosen = self->panel_ ? self->panel_->selectedFiles() : QStringList();
    if (self->delegate) self->delegate->attachmentsRowPanelShown(false);
    if (result != QDialog::Accepted || chosen.isEmpty()) return;
    // The user's own pick, so it may be opened before the save copies it.
    ui::Workspace::shared().addChosenFile(chosen.first());
    self->append({QFileInfo(chosen.first()).absoluteFilePath()});
    if (self->delegate) self->delegate->attachmentsRowDidChange();
  });
  panel_->open();
}

QList<int> AttachmentsRow::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : attachments->selectionModel()->selectedIndexes()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void AttachmentsRow::opening() {
  if (delegate) delegate->attachmentsRowWillOpenApplication();
}

}  // namespace panels
