// The Attachments pane: moving the item folders between the two roots, counting the folders
// of finished items, and Clear with its question.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "model/attachmentstore.h"
#include "model/vmcalendar.h"
#include "platform/foundation/dispatch.h"
#include "preferences/attachmentsviewcontroller.h"
#include "tests/preferences/storefixture.h"

namespace {

using storetest::event;
using storetest::ics;

QByteArray todo(const QByteArray& uid, const QByteArray& lines) {
  return "BEGIN:VTODO\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\n" + lines.trimmed() + "\nEND:VTODO\n";
}

class AttachmentsPane : public prefstest::StorePaneTest {
 protected:
  void SetUp() override {
    StorePaneTest::SetUp();
    settings().set(false, "iCloudSync");
    addCalendar("local", "work", "Work", "#FF2968", "events");
    addCalendar("local", "tasks", "Tasks", "#FF9500", "reminders");
    // Today is 10 March 2026 in Berlin.
    const QList<std::pair<QByteArray, QByteArray>> events = {
        {"past", "DTSTART;TZID=Europe/Berlin:20260309T220000\nDTEND;TZID=Europe/Berlin:20260309T235900"},
        {"earlier-today",
         "DTSTART;TZID=Europe/Berlin:20260310T080000\nDTEND;TZID=Europe/Berlin:20260310T090000"},
        {"until-midnight",
         "DTSTART;TZID=Europe/Berlin:20260309T230000\nDTEND;TZID=Europe/Berlin:20260310T000000"},
        {"all-day-yesterday", "DTSTART;VALUE=DATE:20260309\nDTEND;VALUE=DATE:20260310"},
        {"weekly-forever",
         "DTSTART;TZID=Europe/Berlin:20260105T090000\nDTEND;TZID=Europe/Berlin:20260105T100000\n"
         "RRULE:FREQ=WEEKLY"},
        {"series-ended",
         "DTSTART;TZID=Europe/Berlin:20260201T090000\nDTEND;TZID=Europe/Berlin:20260201T100000\n"
         "RRULE:FREQ=DAILY;COUNT=3"},
        {"series-goes-on",
         "DTSTART;TZID=Europe/Berlin:20260201T090000\nDTEND;TZID=Europe/Berlin:20260201T100000\n"
         "RRULE:FREQ=DAILY;UNTIL=20260320T080000Z"},
    };
    for (const auto& [uid, lines] : events)
      prefstest::writeFile(folder("local", "work") + "/" + uid + ".ics",
                           ics(event(uid, lines + "\nSUMMARY:" + uid)));
    prefstest::writeFile(folder("local", "tasks") + "/done.ics",
                         ics(todo("done", "SUMMARY:Done\nSTATUS:COMPLETED\nCOMPLETED:20260301T100000Z")));
    prefstest::writeFile(folder("local", "tasks") + "/open.ics",
                         ics(todo("open", "SUMMARY:Open\nDUE;VALUE=DATE:20260201")));
    for (const char* name : {"past", "earlier-today", "until-midnight", "all-day-yesterday", "weekly-forever",
                             "series-ended", "series-goes-on", "done", "open", "no-such-item"})
      prefstest::writeFile(*FileManager::localDocumentsURL() + "/" + name + "/file.txt", name);
  }
  void TearDown() override {
    pane_.reset();
    StorePaneTest::TearDown();
  }
  AttachmentsViewController& pane() {
    if (!pane_) {
      pane_ = std::make_unique<AttachmentsViewController>(nullptr, &manager());
      pane_->dataHelper = dataHelper();
    }
    return *pane_;
  }
  // Shows the pane and waits for its count.
  int shownCount() {
    QSignalSpy counted(&pane(), &AttachmentsViewController::counted);
    pane().show();
    if (!counted.wait(5000)) return -1;
    return counted.first().first().toInt();
  }
  static QStringList folders(const std::optional<QString>& root) {
    return QDir(*root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  testsupport::ScopedNow now_{testsupport::dateIn("2026-03-10T12:00", "Europe/Berlin")};
  std::unique_ptr<AttachmentsViewController> pane_;
};

TEST_F(AttachmentsPane, findsTheFoldersOfFinishedItemsOnly) {
  QStringList found;
  for (const AttachmentItem& item :
       AttachmentsViewController::finishedFolders(manager().eventStore(), dates::today()))
    found << item.externalIdentifier;
  found.sort();
  // An event that ended yesterday, a count-ended series and a completed reminder; not a
  // series whose first occurrence ended but which goes on, nor one without end.
  EXPECT_EQ(found, (QStringList{"all-day-yesterday", "done", "past", "series-ended"}));
}

TEST_F(AttachmentsPane, clearAsksNamingTheCountAndDeletesOnlyWhenTold) {
  EXPECT_EQ(shownCount(), 4);
  EXPECT_TRUE(pane().clear->isEnabled());

  pane().clear->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane().question() != nullptr; }, 5000));
  EXPECT_TRUE(pane().question()->text().contains("4 finished items"))
      << pane().question()->text().toStdString();
  pane().question()->button(QMessageBox::Cancel)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(folders(FileManager::localDocumentsURL()).size(), 10);
  EXPECT_TRUE(pane().clear->isEnabled());

  QSignalSpy cleared(&pane(), &AttachmentsViewController::cleared);
  pane().clear->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane().question() != nullptr; }, 5000));
  QAbstractButton* remove = nullptr;
  for (QAbstractButton* button : pane().question()->buttons())
    if (pane().question()->buttonRole(button) == QMessageBox::DestructiveRole) remove = button;
  ASSERT_NE(remove, nullptr);
  remove->click();
  ASSERT_TRUE(cleared.wait(5000));
  EXPECT_EQ(folders(FileManager::localDocumentsURL()),
            (QStringList{"earlier-today", "no-such-item", "open", "series-goes-on", "until-midnight",
                         "weekly-forever"}));
  EXPECT_FALSE(pane().clear->isEnabled()) << "stays off until the pane is shown again";
}

TEST_F(AttachmentsPane, theBoxMovesEveryFolderBetweenTheRootsAndRecordsIt) {
  // No documents folder: nothing to sync to.
  EXPECT_GE(shownCount(), 0);
  EXPECT_FALSE(pane().iCloud->isEnabled());
  pane_.reset();

  QDir().mkpath(QDir::homePath() + "/Documents");
  ASSERT_TRUE(FileManager::iCloudDocumentsURL());
  EXPECT_EQ(shownCount(), 4);
  ASSERT_TRUE(pane().iCloud->isEnabled());
  EXPECT_FALSE(pane().iCloud->isChecked());
  pane().iCloud->click();
  EXPECT_TRUE(settings().boolForKey("iCloudSync"));
  EXPECT_TRUE(forceReload());
  EXPECT_EQ(folders(FileManager::iCloudDocumentsURL()).size(), 10);
  EXPECT_TRUE(folders(FileManager::localDocumentsURL()).isEmpty());
  EXPECT_TRUE(pane().message->text().contains(*FileManager::iCloudDocumentsURL()));

  // A name taken on the other side moves nothing, and the box and the setting stay.
  QDir().mkpath(*FileManager::localDocumentsURL() + "/past");
  pane().iCloud->click();
  EXPECT_TRUE(pane().iCloud->isChecked());
  EXPECT_TRUE(settings().boolForKey("iCloudSync"));
  EXPECT_EQ(folders(FileManager::iCloudDocumentsURL()).size(), 10);
  EXPECT_TRUE(pane().message->text().startsWith("The attachments were not moved"));

  QDir(*FileManager::localDocumentsURL() + "/past").removeRecursively();
  pane().iCloud->click();
  EXPECT_FALSE(pane().iCloud->isChecked());
  EXPECT_FALSE(settings().boolForKey("iCloudSync"));
  EXPECT_EQ(folders(FileManager::localDocumentsURL()).size(), 10);
}

// The store that froze the pane for seconds: twenty ended series, each with its folder, beside
// ten endless daily series in the same calendar. The count runs on the pool: with every thread
// of the pool busy the pane is shown, the main loop runs and Clear waits; the count arrives once
// a thread is free.
TEST_F(AttachmentsPane, countsOnThePoolWhileThePaneIsShown) {
  for (int i = 0; i < 20; ++i) {
    const QByteArray uid = "ended-" + QByteArray::number(i);
    prefstest::writeFile(folder("local", "work") + "/" + uid + ".ics",
                         ics(event(uid,
                                   "DTSTART;TZID=Europe/Berlin:20250105T090000\n"
                                   "DTEND;TZID=Europe/Berlin:20250105T100000\nRRULE:FREQ=WEEKLY;COUNT=" +
                                       QByteArray::number(5 + i))));
    prefstest::writeFile(*FileManager::localDocumentsURL() + "/" + uid + "/file.txt", uid);
  }
  for (int i = 0; i < 10; ++i) {
    const QByteArray uid = "daily-" + QByteArray::number(i);
    prefstest::writeFile(folder("local", "work") + "/" + uid + ".ics",
                         ics(event(uid,
                                   "DTSTART;TZID=Europe/Berlin:20200105T090000\n"
                                   "DTEND;TZID=Europe/Berlin:20200105T100000\nRRULE:FREQ=DAILY")));
  }
  manager();  // the store is read before the pool is taken

  const int threads = std::max(2, QThread::idealThreadCount());
  QSemaphore started, release;
  for (int i = 0; i < threads; ++i) {
    foundation::dispatch::globalAsync([&] {
      started.release();
      release.acquire();
    });
  }
  ASSERT_TRUE(started.tryAcquire(threads, 5000));
  QSignalSpy counted(&pane(), &AttachmentsViewController::counted);
  pane().show();
  for (int i = 0; i < 5; ++i) QTest::qWait(20);  // the access answer, and more, on the main loop
  EXPECT_TRUE(pane().isVisible());
  EXPECT_EQ(counted.count(), 0) << "counted on the main thread";
  EXPECT_FALSE(pane().clear->isEnabled());
  release.release(threads);
  ASSERT_TRUE(counted.wait(10000));
  EXPECT_EQ(counted.first().first().toInt(), 24);
  EXPECT_TRUE(pane().clear->isEnabled());
}

}  // namespace
