#include "platform/ui/workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/privatebus.h"

namespace {

// The permissions are set after closing, so they do not depend on the umask. The function has to
// return void because ASSERT_TRUE returns from it on failure; the caller then goes on, with the
// test marked as failed.
void writeFile(const QString& path, const QByteArray& contents,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(contents);
  file.close();
  QFile::setPermissions(path, permissions);
}

class WorkspaceFiles : public ::testing::Test {
 protected:
  // Own folders lie under data and everything foreign under home, both in the same temporary
  // folder, so a refusal depends on where a file lies and not on whether it exists.
  void SetUp() override {
    store = dir.path() + "/data/quenby/calendars";
    attachments = dir.path() + "/data/quenby/attachments";
    item = attachments + "/uid-1";
    writeFile(store + "/local/calendar/a.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    writeFile(item + "/plan.pdf", "%PDF-1.4");
    writeFile(item + "/run.sh", "#!/bin/sh\necho hi\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(item + "/launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n");
    // The same contents as launcher.desktop but without the suffix, so only a look into the file
    // can tell that it is a desktop entry.
    writeFile(item + "/entry", "[Desktop Entry]\nType=Application\nExec=sh\n");
    writeFile(dir.path() + "/home/.ssh/id_rsa", "PRIVATE KEY");
    writeFile(dir.path() + "/home/app.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n");
    // Both links lie inside an own folder and point out of it, one to a file and one to a folder;
    // a check of the path's text alone would accept them.
    QFile::link(dir.path() + "/home/.ssh/id_rsa", item + "/key");
    QFile::link(dir.path() + "/home", attachments + "/home-link");
    ::mkfifo(QFile::encodeName(item + "/fifo").constData(), 0600);
    // The callback captures this fixture while the Workspace outlives it, so TearDown has to
    // remove it, or a later test would call into a destroyed object.
    ui::Workspace::shared().setOwnFolders([this] { return QStringList{store, attachments}; });
  }
  void TearDown() override {
    ui::Workspace::shared().setOwnFolders({});
    ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), QStringLiteral("xdg-email"));
  }

  // An xdg-open that writes each argument it gets as a line of the returned file.
  QString recordingOpener() {
    const QString opener = dir.path() + "/bin/xdg-open";
    const QString record = dir.path() + "/bin/opened";
    // The script appends, so the calls of one test pile up in the record, one line per argument.
    // The record does not exist until the first run.
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record.toUtf8() + "\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ui::Workspace::shared().setProgramsForTesting(opener, QStringLiteral("xdg-email"));
    return record;
  }

  QTemporaryDir dir;
  QString store, attachments, item;
};

// Only the program's own folders are opened as files: a link in someone's calendar or a typed
// link never opens a file elsewhere, nor one that xdg-open may run.
TEST_F(WorkspaceFiles, onlyTheProgramsOwnFoldersAreOpenedAsFiles) {
  // Each row is a link and the path it should open, where nullopt means refused. In "steps out of
  // the folder" the four steps up lead from uid-1 through attachments, quenby and data to the
  // temporary folder, so the link names a file that does exist and is refused for its place.
  const struct {
    const char* name;
    QString link;
    std::optional<QString> opened;
  } cases[] = {
      {"a calendar file", QUrl::fromLocalFile(store + "/local/calendar/a.ics").toString(),
       store + "/local/calendar/a.ics"},
      {"the store's folder", QUrl::fromLocalFile(store).toString(), store},
      {"an attachment", QUrl::fromLocalFile(item + "/plan.pdf").toString(), item + "/plan.pdf"},
      {"an item folder", QUrl::fromLocalFile(item).toString(), item},
      {"on this machine by name", "file://localhost" + item + "/plan.pdf", item + "/plan.pdf"},
      {"a step out and back in", "file://" + item + "/../uid-1/plan.pdf", item + "/plan.pdf"},
      {"an option", "file:--help", std::nullopt},
      {"a relative path", "file:plan.pdf", std::nullopt},
      {"another machine", "file://remotehost/share/x", std::nullopt},
      {"another machine, the same path", "file://remotehost" + item + "/plan.pdf", std::nullopt},
      {"a system file", "file:///etc/passwd", std::nullopt},
      {"a device", "file:///dev/zero", std::nullopt},
      {"the process environment", "file:///proc/self/environ", std::nullopt},
      {"steps out of the folder", "file://" + item + "/../../../../home/.ssh/id_rsa", std::nullopt},
      {"a link out of the folder", QUrl::fromLocalFile(item + "/key").toString(), std::nullopt},
      {"a folder link out", QUrl::fromLocalFile(attachments + "/home-link/.ssh/id_rsa").toString(),
       std::nullopt},
      {"an executable outside", "file:///bin/sh", std::nullopt},
      {"a desktop entry outside", QUrl::fromLocalFile(dir.path() + "/home/app.desktop").toString(),
       std::nullopt},
      {"an executable inside", QUrl::fromLocalFile(item + "/run.sh").toString(), std::nullopt},
      {"a desktop entry inside", QUrl::fromLocalFile(item + "/launcher.desktop").toString(), std::nullopt},
      {"a desktop entry by its contents", QUrl::fromLocalFile(item + "/entry").toString(), std::nullopt},
      {"a FIFO", QUrl::fromLocalFile(item + "/fifo").toString(), std::nullopt},
      {"a missing file", QUrl::fromLocalFile(item + "/gone.pdf").toString(), std::nullopt},
      {"a web link", "https://example.org/plan.pdf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opened = ui::Workspace::shared().openableFile(QUrl(c.link));
    // openableFile answers with the canonical path, and the temporary folder may itself lie behind
    // a symbolic link, so the expected path is resolved the same way.
    const auto expected = c.opened ? std::optional(QFileInfo(*c.opened).canonicalFilePath()) : std::nullopt;
    EXPECT_EQ(opened, expected) << c.link.toStdString();
  }
  ui::Workspace::shared().setOwnFolders({});
  EXPECT_EQ(ui::Workspace::shared().openableFile(QUrl::fromLocalFile(item + "/plan.pdf")), std::nullopt)
      << "with no own folders nothing is a file of ours";
}

// A file the user picked in the open panel is theirs to open, and its folder to show, before a
// save copies it; the files beside it stay closed.
TEST_F(WorkspaceFiles, aFileTheUserChoseOpensWithItsFolder) {
  const QString downloads = dir.path() + "/home/Downloads";
  writeFile(downloads + "/slides.pdf", "%PDF-1.4");
  writeFile(downloads + "/other.pdf", "%PDF-1.4");
  writeFile(downloads + "/tool.sh", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ui::Workspace& workspace = ui::Workspace::shared();
  // Refused before it is chosen, which shows that the later success comes from addChosenFile and
  // not from the folder.
  EXPECT_EQ(workspace.openableFile(QUrl::fromLocalFile(downloads + "/slides.pdf")), std::nullopt);

  workspace.addChosenFile(downloads + "/slides.pdf");
  // Choosing a file lifts only the rule about its place; the executable bit still rules this one
  // out.
  workspace.addChosenFile(downloads + "/tool.sh");
  const QString real = QFileInfo(downloads).canonicalFilePath();
  EXPECT_EQ(workspace.openableFile(QUrl::fromLocalFile(downloads + "/slides.pdf")), real + "/slides.pdf");
  // The folder can be shown although the other files in it, such as other.pdf, cannot be opened.
  EXPECT_EQ(workspace.openableFile(QUrl::fromLocalFile(downloads)), real);
  EXPECT_EQ(workspace.openableFile(QUrl::fromLocalFile(downloads + "/other.pdf")), std::nullopt);
  EXPECT_EQ(workspace.openableFile(QUrl::fromLocalFile(downloads + "/tool.sh")), std::nullopt)
      << "still never an executable";
}

// What reaches xdg-open: the resolved path of an own file, and nothing for a refused link.
TEST_F(WorkspaceFiles, xdgOpenGetsTheResolvedPathOrNothing) {
  const QString record = recordingOpener();

  // The refused links go first: had either reached the opener, the record would not consist of
  // exactly the one line compared at the end.
  EXPECT_FALSE(ui::Workspace::shared().openURL(QUrl("file:--help")));
  EXPECT_FALSE(ui::Workspace::shared().openURL(QUrl::fromLocalFile(item + "/run.sh")));
  EXPECT_TRUE(ui::Workspace::shared().openURL(QUrl("file://" + item + "/../uid-1/plan.pdf")));
  // The opener is a separate process that may still be running when openURL returns, so its record
  // is polled.
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(record).size() > 0; }));
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QFileInfo(item + "/plan.pdf").canonicalFilePath().toUtf8() + "\n");
}

// A mail program that honours a mailto link's attachment fields would attach the file they
// name: the link handed on has none, and keeps everything else.
TEST_F(WorkspaceFiles, mailLinksAreOpenedWithoutAttachmentFields) {
  const QString record = recordingOpener();
  // Pairs of the link given and the link handed on. Only a field's name counts, compared without
  // regard to case, after percent-decoding and without stray characters around it: %61ttach is
  // attach and goes, while attached, re-attach and a subject whose value contains attach stay.
  // When no field is left, the question mark goes as well.
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:ana@example.org?subject=Hi&attach=/home/me/.ssh/id_rsa", "mailto:ana@example.org?subject=Hi"},
      {"mailto:ana@example.org?ATTACHMENT=%2Fetc%2Fpasswd&body=x", "mailto:ana@example.org?body=x"},
      {"mailto:ana@example.org?%61ttach=file:///etc/passwd", "mailto:ana@example.org"},
      {"mailto:ana@example.org?attach", "mailto:ana@example.org"},
      {"mailto:?to=ana@example.org&cc=bo@example.org", "mailto:?to=ana@example.org&cc=bo@example.org"},
      {"mailto:ana@example.org?subject=attach%3D1", "mailto:ana@example.org?subject=attach%3D1"},
      {"mailto:ana@example.org?+attach=/etc/passwd&subject=Hi", "mailto:ana@example.org?subject=Hi"},
      {"mailto:ana@example.org?attach%00=/etc/passwd", "mailto:ana@example.org"},
      {"mailto:ana@example.org?subject=Hi&;attach=/etc/passwd", "mailto:ana@example.org?subject=Hi"},
      {"mailto:ana@example.org?%20Attachment%09=/etc/passwd", "mailto:ana@example.org"},
      {"mailto:ana@example.org?attached=1&re-attach=2", "mailto:ana@example.org?attached=1&re-attach=2"},
  };
  // Holds all that the record should contain so far. Waiting for its exact size after each link
  // lets one script finish before the next starts, so the lines keep their order: 34 bytes after
  // the first link, 64 after the second.
  QByteArray expected;
  for (const auto& [link, handed] : cases) {
    EXPECT_TRUE(ui::Workspace::shared().openURL(QUrl(link))) << link;
    expected += QByteArray(handed) + "\n";
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(record).size() == expected.size(); })) << link;
  }
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), expected);
}

}  // namespace
