// How `quenby` answers at the start when it has no private folder for its single-instance socket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Another local user made the program's socket folder first: the start fails and says why,
// not that another instance seemed to run.
TEST(Startup, aSocketFolderOfAnotherUserIsNamedAsTheReasonItCannotStart) {
  if (::getuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  QTemporaryDir home;
  const QString taken = home.path() + "/cache/quenby/instance";
  ASSERT_TRUE(QDir().mkpath(taken));
  ASSERT_EQ(::chmod(QFile::encodeName(home.path() + "/cache").constData(), 0700), 0);
  ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("XDG_RUNTIME_DIR");
  environment.insert("HOME", home.path());
  environment.insert("XDG_CACHE_HOME", home.path() + "/cache");
  environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
  environment.insert("XDG_DATA_HOME", home.path() + "/data");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess quenby;
  quenby.setProcessEnvironment(environment);
  quenby.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(quenby.waitForStarted());
  const bool ended = quenby.waitForFinished(15000);
  if (!ended) quenby.kill();
  ASSERT_TRUE(ended) << "quenby started all the same";
  const QString said = QString::fromLocal8Bit(quenby.readAllStandardError());
  EXPECT_EQ(quenby.exitCode(), 1);
  EXPECT_TRUE(said.contains(taken + " belongs to nobody")) << said.toStdString();
  EXPECT_FALSE(said.contains("seems to run already")) << said.toStdString();
}

}  // namespace
