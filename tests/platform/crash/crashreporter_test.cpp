/*
 * Checks where crash reports are kept and that a process killed by a signal leaves one readable
 * report behind.
 */
#include "platform/crash/crashreporter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "tests/support/environment.h"

namespace {

TEST(CrashReporter, reportsLiveUnderTheUsersStateFolder) {
  testsupport::ScopedXdg xdg;
  EXPECT_EQ(crash::CrashReporter::reportFolder(), xdg.stateHome() + "/quenby/crashes");
}

TEST(CrashReporterDeathTest, aCrashLeavesAReportWithSignalBacktraceAndVersion) {
  QTemporaryDir folder;
  // EXPECT_EXIT runs the block in a child process, so the test survives the crash and finds the
  // report through the shared folder. The child must still die of SIGSEGV: a handler that wrote
  // the report and exited normally would fail here.
  EXPECT_EXIT(
      {
        crash::CrashReporter::start({}, folder.path());
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const QStringList reports = crash::CrashReporter::pendingReports(folder.path());
  ASSERT_EQ(reports.size(), 1);
  QFile report(reports.first());
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QByteArray text = report.readAll();
  EXPECT_TRUE(text.contains("version: " QUENBY_VERSION "\n")) << text.constData();
  EXPECT_TRUE(text.contains("signal: 11 (SEGV)\n")) << text.constData();
  EXPECT_TRUE(text.contains("backtrace:\n")) << text.constData();
  EXPECT_GT(text.count('\n'), 6) << "some frames";
  EXPECT_EQ(report.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

}  // namespace
