#include "preferences/attachmentsviewcontroller.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/plaintext.h"
#include "resources/interfaceregistry.h"

namespace {

using calendarstore::CalendarItemPtr;
using calendarstore::Event;
using calendarstore::EventPtr;
using calendarstore::Reminder;
using foundation::Date;
using foundation::tr;

constexpr const char* kSyncKey = "iCloudSync";

foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }

std::optional<AttachmentItem> attachmentItemOf(const calendarstore::CalendarItem& item) {
  if (const auto* event = dynamic_cast<const Event*>(&item))
    return FileManager::attachmentItem(event, nullptr);
  if (const auto* reminder = dynamic_cast<const Reminder*>(&item))
    return FileManager::attachmentItem(nullptr, reminder);
  return std::nullopt;
}

// The store reads no date past the year 9999, so a search to there meets every occurrence an
// item can have: where its rules end, each extra date, and each moved occurrence at its own
// start and end. An extra date or a moved occurrence may lie long after the rule's end.
constexpr Date kEndOfReadableTime = 253402300800.0;  // 10000-01-01T00:00:00Z

}  // namespace

AttachmentsViewController::AttachmentsViewController(QWidget* parent, EventStoreManager* manager)
    : QWidget(parent),
      iCloud(new QCheckBox(tr("Keep attachments in the synced folder in Documents"))),
      clear(new QPushButton(tr("Clear…"))),
      message(ui::plainLabel()),
      manager_(manager) {
  setObjectName("Attachments");
  setMinimumSize(560, 240);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  column->addWidget(iCloud);
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(message);
  column->addSpacing(12);
  auto* explanation =
      new QLabel(tr("Clear deletes the attachments of events that ended before today and "
                    "of completed reminders."));
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  clear->setAutoDefault(false);
  column->addWidget(clear, 0, Qt::AlignLeft);
  column->addStretch();
  clear->setEnabled(false);
  connect(iCloud, &QCheckBox::clicked, this, &AttachmentsViewController::OnCheckbox);
  connect(clear, &QPushButton::clicked, this, &AttachmentsViewController::OnClear);
}

AttachmentsViewController::~AttachmentsViewController() {
  // An open question answers no one once the pane goes.
  if (question_) {
    question_->disconnect(this);
    delete question_;
  }
}

void AttachmentsViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Attachments", [](QWidget* parent) { return new AttachmentsViewController(parent); });
}

EventStoreManager& AttachmentsViewController::manager() const {
  return manager_ ? *manager_ : EventStoreManager::shared();
}

void AttachmentsViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) viewWillAppear();
}

void AttachmentsViewController::viewWillAppear() {
  const bool synced = FileManager::iCloudDocumentsURL().has_value();
  {
    const QSignalBlocker quiet(iCloud);
    iCloud->setChecked(synced && settings().boolForKey(kSyncKey));
  }
  iCloud->setEnabled(synced);
  showWhere();
  findFinished([this](const QList<AttachmentItem>& folders) {
    clear->setEnabled(!folders.isEmpty());
    Q_EMIT counted(int(folders.size()));
  });
}

void AttachmentsViewController::OnCheckbox() {
  const bool toSynced = iCloud->isChecked();
  const auto moved =
      toSynced ? FileManager::moveAttachmentsToICloud() : FileManager::moveAttachmentsToLocal();
  if (moved) {
    settings().set(toSynced, kSyncKey);
    PlistManager::shared().synchronize();
    showWhere();
  } else {
    const QSignalBlocker quiet(iCloud);
    iCloud->setChecked(!toSynced);
    message->setText(tr("The attachments were not moved: %1").arg(moved.error().description));
  }
  settings().set(true, "forceReload");
}

void AttachmentsViewController::OnClear() {
  clear->setEnabled(false);
  findFinished([this](const QList<AttachmentItem>& folders) {
    if (folders.isEmpty()) return;
    ask(folders);
  });
}

void AttachmentsViewController::ask(const QList<AttachmentItem>& folders) {
  const int count = int(folders.size());
  question_ =
      new QMessageBox(QMessageBox::Question, tr("Delete Attachments?"),
                      count == 1 ? tr("Delete the attachment folder of 1 finished item?")
                                 : tr("Delete the attachment folders of %1 finished items?").arg(count),
                      QMessageBox::Cancel, this);
  question_->setInformativeText(tr("Their files are deleted for good."));
  QPushButton* remove = question_->addButton(tr("Delete"), QMessageBox::DestructiveRole);
  question_->setDefaultButton(QMessageBox::Cancel);
  question_->setWindowModality(Qt::WindowModal);
  question_->setAttribute(Qt::WA_DeleteOnClose);
  connect(question_, &QMessageBox::finished, this, [this, remove, folders] {
    const bool agreed = question_ && question_->clickedButton() == remove;
    question_ = nullptr;
    if (!agreed) {
      clear->setEnabled(true);
      return;
    }
    QPointer<AttachmentsViewController> self(this);
    foundation::dispatch::globalAsync([self, folders] {
      for (const AttachmentItem& item : folders) {
        if (const auto removed = FileManager::removeAttachments(item); !removed)
          qWarning("\"%s\"", qPrintable(removed.error().description));
      }
      foundation::dispatch::mainAsync([self] {
        if (self) Q_EMIT self->cleared();
      });
    });
  });
  question_->open();
}

void AttachmentsViewController::findFinished(std::function<void(QList<AttachmentItem>)> then) {
  QPointer<AttachmentsViewController> self(this);
  const calendarstore::Store* store = &manager().eventStore();
  const Date startOfToday = dates::today();
  manager().eventStore().requestAccess(
      calendarstore::EntityType::Event, [self, store, startOfToday, then = std::move(then)](bool granted) {
        // The answer comes on the main queue; the count goes to the pool, so the pane is shown
        // and answers at once, and Clear follows when the count arrives. The store outlives
        // the pane (its manager lives for the process).
        foundation::dispatch::globalAsync([self, store, startOfToday, then, granted] {
          const QList<AttachmentItem> folders =
              granted ? finishedFolders(*store, startOfToday) : QList<AttachmentItem>{};
          foundation::dispatch::mainAsync([self, then, folders] {
            if (self) then(folders);
          });
        });
      });
}

void AttachmentsViewController::showWhere() {
  const bool synced = iCloud->isChecked();
  const std::optional<QString> root =
      synced ? FileManager::iCloudDocumentsURL() : FileManager::localDocumentsURL();
  message->setText(root ? tr("Attachments are kept in %1.").arg(QDir::toNativeSeparators(*root)) : QString());
}

bool AttachmentsViewController::isFinished(const calendarstore::Store& store,
                                           const calendarstore::CalendarItem& item, Date startOfToday) {
  if (const auto* reminder = dynamic_cast<const Reminder*>(&item)) return reminder->isCompleted;
  const auto* event = dynamic_cast<const Event*>(&item);
  if (!event) return false;
  const bool endless = std::any_of(event->recurrenceRules.begin(), event->recurrenceRules.end(),
                                   [](const auto& rule) { return !rule.recurrenceEnd.has_value(); });
  if (endless) return false;
  // Any occurrence, extra and moved ones included, that ends today or later keeps the item
  // going; one without a rule may have extra dates too. Only this item is expanded, and a rule
  // stops at its end: the endless ones beside it in its calendar cost nothing here.
  const QList<bool> ahead =
      store.events<bool>(startOfToday - 1, kEndOfReadableTime, QList{event->calendar},
                         {event->calendarItemIdentifier}, [&](const EventPtr& occurrence, QList<bool>& out) {
                           if (occurrence->endDate >= startOfToday) out.append(true);
                         });
  return ahead.isEmpty();
}

QList<AttachmentItem> AttachmentsViewController::finishedFolders(const calendarstore::Store& store,
                                                                 Date startOfToday) {
  QList<AttachmentItem> out;
  for (const QString& name : FileManager::attachmentFolderNames()) {
    const QList<CalendarItemPtr> items = store.calendarItems(name);
    // A name no item carries, or one some item still needs, keeps its folder.
    if (items.isEmpty() || !std::all_of(items.begin(), items.end(), [&](const CalendarItemPtr& item) {
          return isFinished(store, *item, startOfToday);
        }))
      continue;
    const std::optional<AttachmentItem> item = attachmentItemOf(*items.first());
    // Items named by title and creation time never carry a folder's name as their identifier.
    if (!item || item->exchangeSource ||
        FileManager::attachmentFolderName(*item) != FileManager::encodeFolderName(name))
      continue;
    out.append(*item);
  }
  return out;
}
