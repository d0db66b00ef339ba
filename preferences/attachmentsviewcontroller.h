#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "model/attachmentstore.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/date.h"

class DataHelper;
class EventStoreManager;
class QCheckBox;
class QLabel;
class QPushButton;

// The "Attachments" pane: where the item folders of attachments live (the synced folder in
// the user's documents, or the program's own), and Clear, which deletes the folders of
// finished items once the user agreed. Counting and deleting run off the main thread.
class AttachmentsViewController : public QWidget {
  Q_OBJECT

 public:
  // Over the shared store manager unless given one.
  explicit AttachmentsViewController(QWidget* parent = nullptr, EventStoreManager* manager = nullptr);
  ~AttachmentsViewController() override;
  static void registerInterface();

  DataHelper* dataHelper = nullptr;  // not owned; handed over by the window, not read

  QCheckBox* iCloud;  // on: the synced folder
  QPushButton* clear;
  QLabel* message;  // where the folders are, or why they did not move

  // Sets the box and, once counted, Clear from the folders and the store as they are.
  void viewWillAppear();
  void OnCheckbox();
  // Counts again, asks, then deletes.
  void OnClear();
  // The question Clear asks, while it is open.
  QMessageBox* question() const { return question_; }

  // An event that ended before `startOfToday` (a series: its last occurrence; one without
  // end never does), or a completed reminder.
  static bool isFinished(const calendarstore::Store& store, const calendarstore::CalendarItem& item,
                         foundation::Date startOfToday);
  // The items whose folders Clear deletes: one per folder under the active root whose items
  // (all that carry its name as their identifier) are all finished.
  static QList<AttachmentItem> finishedFolders(const calendarstore::Store& store,
                                               foundation::Date startOfToday);

 Q_SIGNALS:
  // After a count reached the pane (and set Clear).
  void counted(int folders);
  // After Clear deleted what it asked about.
  void cleared();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  EventStoreManager& manager() const;
  // Finds the finished folders off the main thread and hands them to `then` on it.
  void findFinished(std::function<void(QList<AttachmentItem>)> then);
  void ask(const QList<AttachmentItem>& folders);
  void showWhere();

  EventStoreManager* manager_;
  QPointer<QMessageBox> question_;
};
