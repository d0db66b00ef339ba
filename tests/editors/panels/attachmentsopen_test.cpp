// What the attachment tokens open: the user's own pick before the save, and nothing of a path
// that the program did not pick itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>

#include "editors/panels/attachmentsrow.h"
#include "platform/ui/workspace.h"
#include "tests/support/privatebus.h"

namespace {

// Returns void because ASSERT_TRUE leaves a failing function with a bare return. The folders are
// made first, since QFile::open creates a missing file but not a missing folder.
void writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(contents);
  file.close();
  QFile::setPermissions(path, permissions);
}

// An xdg-open that writes down what it was given, in the file it returns.
QString recordOpens(const QTemporaryDir& dir) {
  // The script appends one line for each argument, so a second open adds to the record and does
  // not hide the first.
  const QString record = dir.path() + "/opened";
  writeFile(dir.path() + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record.toUtf8() + "\"\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The workspace is shared by the whole process, so a test that calls this sets xdg-open again at
  // its end.
  ui::Workspace::shared().setProgramsForTesting(dir.path() + "/xdg-open", QStringLiteral("xdg-email"));
  return record;
}

TEST(AttachmentsOpen, aPickedFileOpensAndAFileOfNoOwnFolderDoesNot) {
  QTemporaryDir dir;
  const QString record = recordOpens(dir);
  writeFile(dir.path() + "/Downloads/slides.pdf", "%PDF-1.4", QFile::ReadOwner | QFile::WriteOwner);
  writeFile(dir.path() + "/secret.txt", "secret", QFile::ReadOwner | QFile::WriteOwner);

  panels::AttachmentsRow row;
  // This path is handed to the row and was not picked in it, so opening its token must start
  // nothing.
  row.setFiles({dir.path() + "/secret.txt"});
  row.attachments->setSelectedIndexes({0});
  row.OnAttachmentOpen();

  row.OnAddAttachment();
  ASSERT_NE(row.openPanel(), nullptr);
  row.openPanel()->selectFile(dir.path() + "/Downloads/slides.pdf");
  // accept is protected in QFileDialog but public in QDialog, hence the cast.
  static_cast<QDialog*>(row.openPanel())->accept();
  ASSERT_EQ(row.files().size(), 2);
  // The picked file was added after secret.txt, so its token is number 1.
  row.attachments->setSelectedIndexes({1});
  row.OnAttachmentOpen();

  // The script runs as its own process. Until it has written, the record does not exist and its
  // size counts as 0.
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(record).size() > 0; }));
  // The condition can't come true, so this is a plain pause of 300 ms that lets a late open of
  // secret.txt reach the record too.
  testsupport::waitUntil([] { return false; }, 300);
  QFile opened(record);
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  // The whole record is compared, so one extra line for secret.txt would fail here. The path is
  // the canonical one, which differs from dir.path() when the temporary folder lies behind a
  // symlink.
  EXPECT_EQ(opened.readAll(),
            QFileInfo(dir.path() + "/Downloads/slides.pdf").canonicalFilePath().toUtf8() + "\n");
  ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), QStringLiteral("xdg-email"));
}

TEST(AttachmentsOpen, aFileDroppedOnTheFieldOpensBeforeTheSave) {
  QTemporaryDir dir;
  const QString record = recordOpens(dir);
  writeFile(dir.path() + "/Desktop/notes.txt", "notes", QFile::ReadOwner | QFile::WriteOwner);

  panels::AttachmentsRow row;
  row.resize(300, 40);
  row.show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.path() + "/Desktop/notes.txt")});
  const QPoint at = row.attachments->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(row.attachments, &enter);
  // A real drag gives no drop to a widget that refused its enter event, so the acceptance is
  // checked before the drop is sent.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(row.attachments, &drop);
  ASSERT_EQ(row.files().size(), 1);
  row.attachments->setSelectedIndexes({0});
  row.OnAttachmentOpen();

  ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(record).size() > 0; }));
  QFile opened(record);
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  EXPECT_EQ(opened.readAll(),
            QFileInfo(dir.path() + "/Desktop/notes.txt").canonicalFilePath().toUtf8() + "\n");
  ui::Workspace::shared().setProgramsForTesting(QStringLiteral("xdg-open"), QStringLiteral("xdg-email"));
}

}  // namespace
