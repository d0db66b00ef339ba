/*
 * Switches an autostart entry on and off in temporary XDG folders and checks the desktop file it
 * leaves, what counts as enabled, the error when the file cannot be written, and the quoting of
 * the program path.
 */
#include "platform/login/autostart.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/environment.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AutostartEntry, switchingOnWritesTheEntryAndOffRemovesIt) {
  testsupport::ScopedXdg xdg;
  login::AutostartEntry entry("quenby-mini", "/opt/quenby/bin/quenby-mini");
  EXPECT_EQ(entry.filePath(), xdg.configHome() + "/autostart/quenby-mini.desktop");
  EXPECT_FALSE(entry.isEnabled());

  ASSERT_TRUE(entry.setEnabled(true));
  EXPECT_TRUE(entry.isEnabled());
  const QByteArray text = readAll(entry.filePath());
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_TRUE(text.contains("\nType=Application\n"));
  // The newlines on both sides make this match the whole line, so extra arguments or quotes would
  // fail.
  EXPECT_TRUE(text.contains("\nExec=/opt/quenby/bin/quenby-mini\n"));

  ASSERT_TRUE(entry.setEnabled(false));
  EXPECT_FALSE(entry.isEnabled());
  EXPECT_FALSE(QFile::exists(entry.filePath()));
  EXPECT_TRUE(entry.setEnabled(false)) << "switching off what is off is no error";
}

TEST(AutostartEntry, anEntryTheDesktopHidOrThatCannotBeWrittenReadsAsOff) {
  testsupport::ScopedXdg xdg;
  login::AutostartEntry entry("quenby-mini", "quenby-mini");
  ASSERT_TRUE(entry.setEnabled(true));
  QFile file(entry.filePath());
  ASSERT_TRUE(file.open(QIODevice::Append));
  // Desktop environments may switch an entry off by this key instead of deleting the file, so an
  // existing file alone does not mean enabled.
  file.write("Hidden=true\n");
  file.close();
  EXPECT_FALSE(entry.isEnabled());
  ASSERT_TRUE(entry.setEnabled(true));
  EXPECT_TRUE(entry.isEnabled()) << "switching on again rewrites the entry";

  // A file where the autostart folder should be.
  testsupport::ScopedXdg other;
  // A plain file takes the folder's name, so the folder cannot be created. Unlike a permission,
  // this stops root too.
  QFile blocker(other.configHome() + "/autostart");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A new entry is made here, after the second set of XDG folders has taken over, so it meets the
  // blocking file.
  const auto result = login::AutostartEntry("quenby-mini", "quenby-mini").setEnabled(true);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().contains("autostart"));
}

TEST(AutostartEntry, programPathsAreQuotedForTheExecLine) {
  // A space forces quotes. A dollar sign is escaped twice, once for the quoted argument and once
  // for the desktop file's string value, so two backslashes stand before it in the file. A percent
  // sign is doubled, as a single one starts a field code, but needs no quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quenby-mini", "/usr/bin/quenby-mini"},
      {"/home/a b/quenby-mini", "\"/home/a b/quenby-mini\""},
      {"/home/$x/quenby-mini", "\"/home/\\\\$x/quenby-mini\""},
      {"/home/100%/quenby-mini", "/home/100%%/quenby-mini"},
  };
  for (const auto& [program, exec] : cases)
    EXPECT_EQ(login::AutostartEntry::execValue(program), exec) << program;
}

}  // namespace
