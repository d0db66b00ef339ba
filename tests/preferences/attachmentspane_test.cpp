// The Attachments pane: moving the item folders between the two roots, counting the folders
// of finished items, and Clear with its question.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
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
    // Series whose rule ended on 5 February, with an extra date or a moved occurrence after it.
    const QByteArray ended =
        "DTSTART;TZID=Europe/Berlin:20260201T090000\nDTEND;TZID=Europe/Berlin:20260201T100000\n"
        "RRULE:FREQ=DAILY;UNTIL=20260205T080000Z\n";
    const auto titled = [](const QByteArray& uid, const QByteArray& lines) {
      return event(uid, lines.trimmed() + "\nSUMMARY:" + uid);
    };
    const QList<std::pair<QByteArray, QByteArray>> beyondTheRule = {
        {"extra-date-ahead", titled("extra-date-ahead", ended + "RDATE;TZID=Europe/Berlin:20270115T090000")},
        {"extra-date-ended", titled("extra-date-ended", ended + "RDATE;TZID=Europe/Berlin:20260301T090000")},
        {"moved-ahead",
         titled("moved-ahead", ended) + titled("moved-ahead",
                                               "RECURRENCE-ID;TZID=Europe/Berlin:20260203T090000\n"
                                               "DTSTART;TZID=Europe/Berlin:20260401T090000\n"
                                               "DTEND;TZID=Europe/Berlin:20260401T100000")},
        // Moved to start before today, it ends only tomorrow.
        {"moved-runs-into-tomorrow", titled("moved-runs-into-tomorrow", ended) +
                                         titled("moved-runs-into-tomorrow",
                                                "RECURRENCE-ID;TZID=Europe/Berlin:20260204T090000\n"
                                                "DTSTART;TZID=Europe/Berlin:20260309T090000\n"
                                                "DTEND;TZID=Europe/Berlin:20260311T090000")},
        {"single-with-extra-date", titled("single-with-extra-date",
                                          "DTSTART;TZID=Europe/Berlin:20260201T090000\n"
                                          "DTEND;TZID=Europe/Berlin:20260201T100000\n"
                                          "RDATE;TZID=Europe/Berlin:20260601T090000")},
    };
    for (const auto& [uid, components] : beyondTheRule)
      prefstest::writeFile(folder("local", "work") + "/" + uid + ".ics", ics(components));
    prefstest::writeFile(folder("local", "tasks") + "/done.ics",
                         ics(todo("done", "SUMMARY:Done\nSTATUS:COMPLETED\nCOMPLETED:20260301T100000Z")));
    prefstest::writeFile(folder("local", "tasks") + "/open.ics",
                         ics(todo("open", "SUMMARY:Open\nDUE;VALUE=DATE:20260201")));
    for (const char* name :
         {"past", "earlier-today", "until-midnight", "all-day-yesterday", "weekly-forever", "series-ended",
          "series-goes-on", "done", "open", "no-such-item", "extra-date-ahead", "extra-date-ended",
          "moved-ahead", "moved-runs-into-tomorrow", "single-with-extra-date"})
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
  // An event that ended yesterday, a count-ended series, one whose extra date has passed too
  // and a completed reminder; not a series whose first occurrence ended but which goes on, nor
  // one without end, nor one with an extra date or a moved occurrence after its rule's end.
  EXPECT_EQ(found, (QStringList{"all-day-yesterday", "done", "extra-date-ended", "past", "series-ended"}));
}

// What the count keeps, a peer lists ahead: the extra date and the moved occurrences on their
// days after the rule's end; the passed extra date on none from today.
TEST_F(AttachmentsPane, theSeriesKeptAreTheOnesKhalListsAhead) {
  if (!prefstest::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  const prefstest::Khal khal(root());
  EXPECT_TRUE(khal.run({"list", "2027-01-15", "2027-01-16"}).contains("extra-date-ahead"));
  EXPECT_TRUE(khal.run({"list", "2026-04-01", "2026-04-02"}).contains("moved-ahead"));
  EXPECT_TRUE(khal.run({"list", "2026-03-11", "2026-03-12"}).contains("moved-runs-into-tomorrow"));
  EXPECT_TRUE(khal.run({"list", "2026-06-01", "2026-06-02"}).contains("single-with-extra-date"));
  EXPECT_FALSE(khal.run({"list", "2026-03-10", "2028-01-01"}).contains("extra-date-ended"));
}

TEST_F(AttachmentsPane, clearAsksNamingTheCountAndDeletesOnlyWhenTold) {
  EXPECT_EQ(shownCount(), 5);
  EXPECT_TRUE(pane().clear->isEnabled());

  pane().clear->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane().question() != nullptr; }, 5000));
  EXPECT_TRUE(pane().question()->text().contains("5 finished items"))
      << pane().question()->text().toStdString();
  pane().question()->button(QMessageBox::Cancel)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(folders(FileManager::localDocumentsURL()).size(), 15);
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
            (QStringList{"earlier-today", "extra-date-ahead", "moved-ahead", "moved-runs-into-tomorrow",
                         "no-such-item", "open", "series-goes-on", "single-with-extra-date", "until-midnight",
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
  EXPECT_EQ(shownCount(), 5);
  ASSERT_TRUE(pane().iCloud->isEnabled());
  EXPECT_FALSE(pane().iCloud->isChecked());
  pane().iCloud->click();
  EXPECT_TRUE(settings().boolForKey("iCloudSync"));
  EXPECT_TRUE(forceReload());
  EXPECT_EQ(folders(FileManager::iCloudDocumentsURL()).size(), 15);
  EXPECT_TRUE(folders(FileManager::localDocumentsURL()).isEmpty());
  EXPECT_TRUE(pane().message->text().contains(*FileManager::iCloudDocumentsURL()));

  // A name taken on the other side moves nothing, and the box and the setting stay.
  QDir().mkpath(*FileManager::localDocumentsURL() + "/past");
  pane().iCloud->click();
  EXPECT_TRUE(pane().iCloud->isChecked());
  EXPECT_TRUE(settings().boolForKey("iCloudSync"));
  EXPECT_EQ(folders(FileManager::iCloudDocumentsURL()).size(), 15);
  EXPECT_TRUE(pane().message->text().startsWith("The attachments were not moved"));

  QDir(*FileManager::localDocumentsURL() + "/past").removeRecursively();
  pane().iCloud->click();
  EXPECT_FALSE(pane().iCloud->isChecked());
  EXPECT_FALSE(settings().boolForKey("iCloudSync"));
  EXPECT_EQ(folders(FileManager::localDocumentsURL()).size(), 15);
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

  // Every thread of the pool waits at a gate that the blockers share with the test; the test
  // opens it and waits for each blocker to end before it returns, also when it fails early.
  struct Gate {
    QSemaphore started, release, ended;
  };
  const auto gate = std::make_shared<Gate>();
  const int threads = int(foundation::dispatch::concurrentWidth());
  for (int i = 0; i < threads; ++i) {
    foundation::dispatch::globalAsync([gate] {
      gate->started.release();
      gate->release.acquire();
      gate->ended.release();
    });
  }
  bool opened = false;
  const auto open = [&] {
    if (std::exchange(opened, true)) return;
    gate->release.release(threads);
  };
  const auto ownsThePool = qScopeGuard([&] {
    open();
    EXPECT_TRUE(gate->ended.tryAcquire(threads, 30000)) << "a blocker still runs";
  });
  ASSERT_TRUE(gate->started.tryAcquire(threads, 30000));
  QSignalSpy counted(&pane(), &AttachmentsViewController::counted);
  pane().show();
  for (int i = 0; i < 5; ++i) QTest::qWait(20);  // the access answer, and more, on the main loop
  EXPECT_TRUE(pane().isVisible());
  EXPECT_EQ(counted.count(), 0) << "counted on the main thread";
  EXPECT_FALSE(pane().clear->isEnabled());
  open();
  ASSERT_TRUE(counted.wait(30000));
  EXPECT_EQ(counted.first().first().toInt(), 25);
  EXPECT_TRUE(pane().clear->isEnabled());
}

}  // namespace
