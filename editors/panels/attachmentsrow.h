#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "controls/tokenfield.h"
class QMenu;
class QPushButton;

namespace panels {

class AttachmentsRowDelegate {
 public:
  virtual ~AttachmentsRowDelegate() = default;
  // The user added or removed files.
  virtual void attachmentsRowDidChange() = 0;
  // A file goes to another application (open, show in its folder).
  virtual void attachmentsRowWillOpenApplication() = 0;
  // The open panel came up (true) or went (false).
  virtual void attachmentsRowPanelShown(bool shown) = 0;
};

// The files attached to an item while its editor page is shown: one token per file (its name
// shortened), each with a menu to open it, show it in its folder or remove it, and an add
// button with an open panel. It is the only store of the list until the page saves; nothing
// here copies or deletes a file.
class AttachmentsRow : public QWidget, public TokenFieldDelegate {
  Q_OBJECT

 public:
  explicit AttachmentsRow(QWidget* parent = nullptr);

  AttachmentsRowDelegate* delegate = nullptr;  // not owned

  TokenField* attachments;
  QPushButton* attachmentsAdd;

  // Absolute paths of local files, in the order of the tokens; a file may stand twice.
  QStringList files() const;
  void setFiles(const QStringList& files);
  void append(const QStringList& files);
  // Files dragged onto the page: the user's own pick, like a file of the open panel, so they may
  // be opened before the save copies them. Only local files; folders never come here.
  void appendDropped(const QList<QUrl>& files);

  // A token's text: the file name, its middle cut to `length` characters (the reminder page
  // shows ten, the event page fifteen).
  static QString displayString(const QString& file, int length = 10);
  int nameLength = 10;

  // The token menu of the selected tokens, as a right click shows it.
  QMenu* menuForSelection(QWidget* parent);
  // Half a second after a token menu of the page closes, the selection goes: the menu's
  // action has run on it by then.
  void clearSelectionSoon();
  // The menu's actions, on the selected tokens.
  void OnAttachmentOpen();
  void OnAttachmentShowInFolder();
  void OnAttachmentRemove();
  // The add button; the panel is kept for tests while it is up.
  void OnAddAttachment();
  QFileDialog* openPanel() const { return panel_; }

  // TokenFieldDelegate
  std::optional<QString> displayStringForRepresentedObject(TokenField* field,
                                                           const QVariant& object) override;
  bool hasMenuForRepresentedObject(TokenField*, const QVariant&) override { return true; }
  QMenu* menuForRepresentedObject(TokenField* field, const QVariant& object) override;
  QVariantList objectsForDroppedFiles(TokenField* field, const QList<QUrl>& files) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<int> selectedRows() const;
  void opening();

  QPointer<QFileDialog> panel_;
};

}  // namespace panels
