// What the mail hand-over attaches when a calendar file names local files: the real xdg-email
// runs, with a stand-in mail program (the MAILER it honours) that writes down its link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "model/attachmentstore.h"
#include "model/plistmanager.h"
#include "platform/calendarstore/store.h"
#include "platform/ui/workspace.h"
#include "popover/mailshare.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"

namespace {

// The full path keeps the check in SetUp and the later run on one and the same program, whatever
// PATH holds.
const QString kXdgEmail = QStringLiteral("/usr/bin/xdg-email");

// The files of the mailto: link that xdg-email hands the mail program.
QStringList attachedFiles(const QByteArray& link) {
  // Only the part after the first '?' is split. Without a '?' indexOf gives -1, so mid(0) takes
  // the whole text, and an empty link gives an empty list. Percent decoding comes after the split,
  // so an encoded '&' in a file name does not cut the name in two.
  QStringList files;
  for (const QByteArray& field : link.mid(link.indexOf('?') + 1).split('&'))
    if (field.startsWith("attach=")) files.append(QUrl::fromPercentEncoding(field.mid(7)));
  return files;
}

// Each test shares an item and reads back the link the mailer script was started with. The script
// leaves it in the folder bin, where handedLink picks it up.
class MailAttachments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(kXdgEmail).isExecutable()) GTEST_SKIP() << "needs xdg-utils";
    foundation::UserDefaults::resetForTesting();
    PlistManager::shared().defaults().set(false, QStringLiteral("iCloudSync"));
    const QString mailer = bin.path() + "/mailer";
    // The script writes to link.tmp and then renames it, so a test that waits for "link" to exist
    // never reads a half-written one. printf '%s' adds no newline, which would otherwise end up in
    // the last attachment's name.
    storetest::writeFile(mailer, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + bin.path().toUtf8() +
                                     "/link.tmp\"\nmv \"" + bin.path().toUtf8() + "/link.tmp\" \"" +
                                     bin.path().toUtf8() + "/link\"\n");
    QFile::setPermissions(mailer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Read before the variable is replaced, and kept apart from the value, so that TearDown can
    // tell an unset MAILER from an empty one.
    hadMailer = qEnvironmentVariableIsSet("MAILER");
    savedMailer = qgetenv("MAILER");
    qputenv("MAILER", QFile::encodeName(mailer));
    ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), kXdgEmail);
  }
  void TearDown() override {
    // The workspace is one object for the whole process, so the plain program names go back in for
    // the tests that follow.
    ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), QStringLiteral("xdg-email"));
    if (hadMailer)
      qputenv("MAILER", savedMailer);
    else
      qunsetenv("MAILER");
    foundation::UserDefaults::resetForTesting();
  }

  QByteArray handedLink() {
    const QString file = bin.path() + "/link";
    // When no link turns up in time the result is empty, so a caller must rule that out before it
    // reads "no attachments" from it.
    if (!testsupport::waitUntil([&] { return QFile::exists(file); }, 10000)) return {};
    return storetest::readFile(file);
  }
  QString itemFolder(const QString& uid) const { return xdg.dataHome() + "/quenby/attachments/" + uid; }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  QTemporaryDir bin;
  QByteArray savedMailer;
  bool hadMailer = false;
};

// Nine ATTACH lines go in and one may come out. The folder also holds links that point out of it,
// so lying below the folder by name must not be enough: the target counts.
TEST_F(MailAttachments, onlyFilesOfTheItemsOwnFolderTravelWhateverItsFileNames) {
  const QString folder = itemFolder("invite-1");
  const QString secret = xdg.home() + "/.ssh/id_rsa";
  storetest::writeFile(secret, "PRIVATE KEY");
  storetest::writeFile(folder + "/plan.txt", "the plan");
  ASSERT_TRUE(QFile::link(secret, folder + "/key"));
  ASSERT_TRUE(QFile::link("/proc/self/environ", folder + "/environ"));
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "/zero"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);

  // The entries name files elsewhere, climb out of the folder with "..", go through links inside
  // it, or put a host name before a path that exists here. The last one alone is a plain file of
  // the item's own folder.
  const QStringList hostile = {"file:///etc/passwd",
                               "file:///proc/self/environ",
                               "file:///dev/zero",
                               QUrl::fromLocalFile(secret).toString(),
                               "file://" + folder + "/../../../../.ssh/id_rsa",
                               "file://" + folder + "/key",
                               "file://" + folder + "/environ",
                               "file://remotehost" + folder + "/plan.txt",
                               QUrl::fromLocalFile(folder + "/plan.txt").toString()};
  QByteArray body = "SUMMARY:Invitation\nDTSTART:20260105T100000Z\nDTEND:20260105T110000Z\n";
  for (const QString& attach : hostile) body += "ATTACH:" + attach.toUtf8() + "\n";
  storetest::TempStore temp;
  const QString ics = temp.put("invite.ics", storetest::ics(storetest::event("invite-1", body)));
  const calendarstore::Store store(temp.root());
  const auto events = store.events(storetest::at("2026-01-01T00:00"), storetest::at("2026-02-01T00:00"));
  ASSERT_EQ(events.size(), 1);
  // Without this check the count of two below could also come from a store that drops the lines,
  // and would prove nothing about the mail.
  ASSERT_EQ(events[0]->attachments.size(), hostile.size()) << "the store keeps every ATTACH as written";

  popover::shareByMail(std::make_shared<VMEvent>(events[0]), nullptr, nullptr);
  const QStringList files = attachedFiles(handedLink());
  // Two files are the calendar file written for the mail, which comes first, and plan.txt.
  ASSERT_EQ(files.size(), 2) << files.join(" | ").toStdString();
  EXPECT_TRUE(files[0].endsWith("/Quenby-Invitation.ics")) << files[0].toStdString();
  EXPECT_EQ(files[1], QFileInfo(folder + "/plan.txt").canonicalFilePath());
  EXPECT_EQ(storetest::readFile(ics).count("ATTACH:"), hostile.size()) << "the file stays as it was";
}

// Here the item's folder is itself a link to .ssh, and id_rsa is a regular file in it. A check
// that compared the file only with the resolved folder would let it through.
TEST_F(MailAttachments, aReminderWhoseFolderIsALinkElsewhereSendsNothingOfIt) {
  const QString ssh = xdg.home() + "/.ssh";
  storetest::writeFile(ssh + "/id_rsa", "PRIVATE KEY");
  // Only the parent is made, because the link has to take the place of the folder itself.
  QDir().mkpath(QFileInfo(itemFolder("todo-1")).absolutePath());
  ASSERT_TRUE(QFile::link(ssh, itemFolder("todo-1")));
  storetest::TempStore temp;
  temp.put(
      "todo.ics",
      storetest::ics("BEGIN:VTODO\nUID:todo-1\nDTSTAMP:20260101T000000Z\nSUMMARY:Call\n"
                     "ATTACH:" +
                     QUrl::fromLocalFile(itemFolder("todo-1") + "/id_rsa").toEncoded() + "\nEND:VTODO\n"),
      "acct", "tasks");
  const calendarstore::Store store(temp.root());
  const auto reminders = store.reminders(calendarstore::ReminderPredicate::all());
  ASSERT_EQ(reminders.size(), 1);

  popover::shareByMail(nullptr, std::make_shared<VMReminder>(reminders[0]), nullptr);
  const QByteArray link = handedLink();
  // An empty link would also give an empty list below, so the test first makes sure that a message
  // was handed over.
  ASSERT_FALSE(link.isEmpty()) << "the message is still composed";
  EXPECT_EQ(attachedFiles(link), QStringList());
}

}  // namespace
