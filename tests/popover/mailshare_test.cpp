/*
 * Checks the mail that sharing an event or reminder composes: its body, the name and place of its
 * calendar file, and the arguments the mail program gets. MailShare puts a recording script named
 * xdg-email first on PATH, while MailThroughXdgEmail runs the system's xdg-email and records one
 * step later, in a script named thunderbird. Both scripts leave their arguments in the same file
 * "args", which recordedArguments waits for and splits. The Workspace tests at the end need no
 * fixture and check which links may be opened and how a mail becomes an argument list.
 */
#include "popover/mailshare.h"

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ui/workspace.h"
#include "tests/agenda/agendafixture.h"
#include "tests/support/records.h"

namespace {

using storetest::at;

const QString kFooter = "\n\n\nShared with you using Quenby (https://quenby.org)";

class MailShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stand-in mail program on PATH that writes down each argument on a line of its own.
    const QString script = bin.path() + "/xdg-email";
    // Each argument is followed by a line "---", since the body has line breaks of its own and
    // could not be told apart by lines. The rename at the end makes "args" appear only when it is
    // complete.
    storetest::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n---\\n' \"$a\"; done > \"" +
                                     bin.path().toUtf8() + "/args.tmp\"\nmv \"" + bin.path().toUtf8() +
                                     "/args.tmp\" \"" + bin.path().toUtf8() + "/args\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    savedPath = qgetenv("PATH");
    // The script's folder goes in front so that it is found before an installed xdg-email. The old
    // PATH stays behind it because the script itself needs mv.
    qputenv("PATH", bin.path().toUtf8() + ":" + savedPath);
  }
  void TearDown() override { qputenv("PATH", savedPath); }

  QStringList recordedArguments() {
    const QString file = bin.path() + "/args";
    // A program that never ran gives an empty list, which the size checks in the tests then
    // report.
    if (!modeltest::waitUntil([&] { return QFile::exists(file); })) return {};
    QStringList arguments = QString::fromUtf8(storetest::readFile(file)).split("\n---\n");
    // The separator also follows the last argument, so "a\n---\nb\n---\n" splits into "a", "b" and
    // an empty piece, which is dropped here.
    arguments.removeLast();
    return arguments;
  }
  VMEventPtr record(const QString& title, foundation::Date start, foundation::Date end, bool allDay = false) {
    return std::make_shared<VMEvent>(testsupport::storeEvent(title, start, end, calendar, allDay));
  }

  // Members are built from top to bottom, so the folders, time zone and locale are in place before
  // the calendar below is made.
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  QTemporaryDir bin;
  QByteArray savedPath;
  calendarstore::CalendarPtr calendar = testsupport::calendarIn("Home", Qt::blue);
};

TEST_F(MailShare, theBodyHoldsOnlyWhatTheItemHas) {
  // Start and end on one day give the date once, followed by both times.
  const auto plain = record("Lunch", at("2026-03-25T12:00"), at("2026-03-25T13:00"));
  EXPECT_EQ(popover::mailBody(plain, nullptr), "\n\n\nLunch\nMar 25, 2026, 12:00 PM - 1:00 PM" + kFooter);

  // With end equal to start there is no range: one moment is written, in the short date form. The
  // parts set below follow in a fixed order, each after a blank line: place, repeat, link, notes.
  // The colour mark in the notes goes out unchanged.
  const auto full = record("Lunch", at("2026-03-25T12:00"), at("2026-03-25T12:00"));
  full->event->location = "Canteen";
  full->event->url = QUrl("https://example.org/menu");
  full->event->notes = "Bring cash[!FF0000!]";
  calendarstore::RecurrenceRule weekly;
  weekly.frequency = calendarstore::RecurrenceFrequency::Weekly;
  full->event->recurrenceRules = {weekly};
  EXPECT_EQ(popover::mailBody(full, nullptr),
            "\n\n\nLunch\n3/25/26, 12:00 PM\n\nCanteen\n\nRepeats: Every Week\n\nhttps://example.org/menu"
            "\n\nBring cash[!FF0000!]" +
                kFooter);

  // The end of an all-day event is the midnight after its last day, so an end of 28 March is
  // written as Mar 27.
  const auto holiday = record("Trip", at("2026-03-25T00:00"), at("2026-03-28T00:00"), true);
  EXPECT_EQ(popover::mailBody(holiday, nullptr), "\n\n\nTrip\nMar 25, 2026 - Mar 27, 2026" + kFooter);
  // An event past midnight needs the date on both sides, and here both take the short form.
  const auto night = record("Night", at("2026-03-25T22:00"), at("2026-03-26T02:00"));
  EXPECT_EQ(popover::mailBody(night, nullptr), "\n\n\nNight\n3/25/26, 10:00 PM - 3/26/26, 2:00 AM" + kFooter);

  // A reminder without a date leaves no empty line for it: the footer follows the title directly.
  const auto undated =
      std::make_shared<VMReminder>(testsupport::storeReminder("Call", std::nullopt, false, calendar));
  EXPECT_EQ(popover::mailBody(nullptr, undated), "\n\n\nCall" + kFooter);
}

TEST_F(MailShare, aTitleWithPathStepsGivesOneFileInThePrivateFolder) {
  EXPECT_EQ(popover::icsFileName("Lunch"), "Quenby-Lunch.ics");
  // Every dot and slash of the title becomes one underscore: "../../" gives six, and the slash
  // after "etc" one more.
  EXPECT_EQ(popover::icsFileName("../../etc/passwd"), "Quenby-______etc_passwd.ics");
  EXPECT_LE(popover::icsFileName(QString(500, 'x')).toUtf8().size(), 255);
  // The limit of 255 is in bytes, as for file names on Linux. This character takes three bytes in
  // UTF-8, so 500 of them make 1500, and a cut that counted characters would leave the name too
  // long.
  EXPECT_LE(popover::icsFileName(QString(500, QChar(0x65E5))).toUtf8().size(), 255);

  const auto event = record("../a/b", at("2026-03-25T12:00"), at("2026-03-25T13:00"));
  const auto path = popover::writeIcsFile(*event->event);
  ASSERT_TRUE(path);
  const QString folder = xdg.runtimeDir() + "/quenby-mail";
  // The file must lie directly in the folder. A title whose slashes survived would put it in a
  // subfolder or outside.
  EXPECT_EQ(QFileInfo(*path).absolutePath(), folder);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  // The mask leaves the permission bits without the file type. 0700 keeps other users out of the
  // folder that holds the calendar files.
  EXPECT_EQ(info.st_mode & 0777, 0700);
}

// The title has a semicolon and quotes because a semicolon must be escaped in iCalendar text.
// Reading the file back with libical shows that the title survives the way there and back.
TEST_F(MailShare, theMailProgramGetsSubjectBodyAndAValidCalendarFile) {
  const auto event = record("Planning; \"Q2\"", at("2026-03-25T12:00"), at("2026-03-25T13:00"));
  event->event->calendarItemExternalIdentifier = "uid-1";
  popover::shareByMail(event, nullptr, nullptr);
  const QStringList arguments = recordedArguments();
  // Seven arguments are --utf8, then --subject, --body and --attach with one value each.
  ASSERT_EQ(arguments.size(), 7) << arguments.join("|").toStdString();
  EXPECT_EQ(arguments.mid(0, 3), QStringList({"--utf8", "--subject", "Planning; \"Q2\""}));
  EXPECT_EQ(arguments[3], "--body");
  EXPECT_EQ(arguments[4], popover::mailBody(event, nullptr));
  EXPECT_EQ(arguments[5], "--attach");
  const QByteArray text = storetest::readFile(arguments[6]);
  icalcomponent* calendar = icalparser_parse_string(text.constData());
  ASSERT_NE(calendar, nullptr);
  icalcomponent* vevent = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  ASSERT_NE(vevent, nullptr);
  EXPECT_STREQ(icalcomponent_get_summary(vevent), "Planning; \"Q2\"");
  // The event is part of the calendar's tree and its summary is text inside it, so this one call
  // frees them all and has to come after the comparison.
  icalcomponent_free(calendar);
}

// The real xdg-email, which hands a mail program such as Thunderbird the file inside a quoted
// command line without escaping it; a stand-in of that program records what it was given.
class MailThroughXdgEmail : public MailShare {
 protected:
  void SetUp() override {
    // The base goes first: it saves PATH and puts bin in front, which is how the bare name
    // "thunderbird" in the desktop entry below leads to the script.
    MailShare::SetUp();
    if (!QFile::exists("/usr/bin/xdg-email")) GTEST_SKIP() << "xdg-email is needed";
    // With the base's recorder gone, only the mail program's script can write "args", so what the
    // test reads has passed through the real xdg-email.
    QFile::remove(bin.path() + "/xdg-email");
    const QString mailer = bin.path() + "/thunderbird";
    storetest::writeFile(mailer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n---\\n' \"$a\"; done > \"" +
                                     bin.path().toUtf8() + "/args.tmp\"\nmv \"" + bin.path().toUtf8() +
                                     "/args.tmp\" \"" + bin.path().toUtf8() + "/args\"\n");
    QFile::setPermissions(mailer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    storetest::writeFile(xdg.dataHome() + "/applications/thunderbird.desktop",
                         "[Desktop Entry]\nType=Application\nName=Mail\nExec=thunderbird %u\n"
                         "MimeType=x-scheme-handler/mailto;\n");
    // Makes the entry above the default for mailto: links, in the test's own configuration folder.
    storetest::writeFile(xdg.configHome() + "/mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n");
    // These variables can steer xdg-email to another mail program or desktop. Each value is saved
    // before it is cleared, and a null value records that the variable was not set.
    for (const char* name : {"MAILER", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"}) {
      saved.append({name, qgetenv(name)});
      qunsetenv(name);
    }
    saved.append({"XDG_CURRENT_DESKTOP", qgetenv("XDG_CURRENT_DESKTOP")});
    // Selects the generic way of xdg-utils, which finds the mail program through the desktop entry
    // and mimeapps.list written above.
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    ui::Workspace::shared().setProgramsForTesting("xdg-open", "/usr/bin/xdg-email");
  }
  void TearDown() override {
    ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
    for (const auto& [name, value] : saved)
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    MailShare::TearDown();
  }
  // The attachments of the compose line as the mail program reads it: fields split at commas
  // outside quotes, each value in single quotes.
  static QStringList attachments(const QString& compose) {
    QStringList found;
    QString field;
    bool quoted = false;
    // Ends one field: the 11 characters of "attachment=" are cut off, the single quotes are
    // removed, and the field starts afresh for the next one.
    const auto take = [&] {
      if (field.startsWith("attachment=")) found.append(field.mid(11).remove('\''));
      field.clear();
    };
    // Quotes switch the state and stay in the field until take removes them. From
    // subject='a,b',attachment='/tmp/x.ics' the first comma is kept, the second ends a field, and
    // the one file found is /tmp/x.ics.
    for (const QChar c : compose) {
      if (c == '\'') quoted = !quoted;
      if (c == ',' && !quoted)
        take();
      else
        field += c;
    }
    // No comma follows the last field, so it has to be taken here or an attachment at the end
    // would be missed.
    take();
    return found;
  }
  QList<std::pair<const char*, QByteArray>> saved;
};

// The titles hold what could end a quoted value, start a field, run a command or leave the folder.
// The second one would add an attachment of its own if its quote reached the compose line.
TEST_F(MailThroughXdgEmail, anyTitleAttachesExactlyItsOwnCalendarFile) {
  const char* titles[] = {"Tom's party, 8pm",    "x',attachment='file:///etc/passwd",
                          "a\"b\\c$(id)`id`;|&", "Café 東京 ünïcödé",
                          "../../../etc/passwd", "%2e%2e%2f100% & more"};
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    // All titles share one fixture. If the last round's file stayed, the wait would end at once
    // with the old arguments.
    QFile::remove(bin.path() + "/args");
    const auto event = record(QString::fromUtf8(title), at("2026-03-25T12:00"), at("2026-03-25T13:00"));
    popover::shareByMail(event, nullptr, nullptr);
    const QStringList arguments = recordedArguments();
    ASSERT_EQ(arguments.size(), 2) << arguments.join("|").toStdString();
    EXPECT_EQ(arguments[0], "-compose");
    const QStringList files = attachments(arguments[1]);
    // A second entry would mean that part of the title was read as a field, and none that the
    // file's own field was broken up.
    ASSERT_EQ(files.size(), 1) << arguments[1].toStdString();
    EXPECT_EQ(QFileInfo(files[0]).absolutePath(), xdg.runtimeDir() + "/quenby-mail");
    EXPECT_TRUE(QFileInfo(files[0]).fileName().startsWith("Quenby-")) << files[0].toStdString();
    EXPECT_TRUE(QFile::exists(files[0])) << files[0].toStdString();
  }
}

TEST(Workspace, onlyTheAllowedSchemesAreOpened) {
  for (const char* allowed : {"https://example.org", "http://example.org/x", "mailto:a@b.org", "tel:+491234",
                              "geo:1,2", "file:///tmp/x", "qnby:///show?id=1"})
    EXPECT_TRUE(ui::Workspace::isAllowed(QUrl(allowed))) << allowed;
  for (const char* refused : {"javascript:alert(1)", "smb://host/share", "ftp://example.org",
                              "addressbook://x", "relative/path", "https:///nohost", ""})
    EXPECT_FALSE(ui::Workspace::isAllowed(QUrl(refused))) << refused;
  EXPECT_FALSE(ui::Workspace::shared().openURL(QUrl("vnc://host")));
}

TEST(Workspace, mailArgumentsAreAListWithNoShellInBetween) {
  // The texts would run commands or split in a shell. They must come out unchanged and unquoted,
  // each as one list entry, the path with its space included.
  const ui::Workspace::Mail mail{"$(rm -rf ~)", "a;b|c", {"/tmp/x y.ics"}};
  EXPECT_EQ(ui::Workspace::mailArguments(mail), QStringList({"--utf8", "--subject", "$(rm -rf ~)", "--body",
                                                             "a;b|c", "--attach", "/tmp/x y.ics"}));
}

}  // namespace
