// The About pane: its version text, the web-site button and the update answer with and
// without a feed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "app/appdelegate.h"
#include "app/defaultsettings.h"
#include "model/plistmanager.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/workspace.h"
#include "preferences/aboutviewcontroller.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/privatebus.h"

namespace {

// Every test starts from the built-in defaults: the stored settings are wiped, then the defaults
// are put in again. The wipe is repeated afterwards, so a web address or feed set by one test
// cannot change what the next one sees.
class AboutPane : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    setupDefaultSettings();
  }
  void TearDown() override { foundation::UserDefaults::resetForTesting(); }
  static void set(const char* key, const QString& value) {
    PlistManager::shared().defaults().set(value, key);
  }
  // A feed file offering one version.
  QString feedOffering(const QString& version) {
    // The version is part of the file name, so two offers within one test are two files with two
    // addresses.
    const QString path = dir_.filePath("feed-" + version + ".xml");
    storetest::writeFile(path, "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>" +
                                   version.toUtf8() + "</title><link>https://example.org/quenby/" +
                                   version.toUtf8() + "</link></item></channel></rss>");
    return QUrl::fromLocalFile(path).toString();
  }
  // Clicks the update button and waits for the answer.
  static QString answerOf(AboutViewController& pane) {
    // The spy has to exist before the click, because an answer that needs no feed may be emitted
    // inside click() itself. In that case the list is already filled and wait() must be skipped:
    // it returns only for a further signal and would run out its five seconds.
    QSignalSpy answered(&pane, &AboutViewController::answered);
    pane.checkForUpdates->click();
    if (answered.isEmpty() && !answered.wait(5000)) return "(no answer)";
    return pane.updateAnswer->text();
  }

  testsupport::ScopedXdg xdg_;
  QTemporaryDir dir_;
};

TEST_F(AboutPane, showsNameVersionAndBuildExactly) {
  const QStringList lines = AboutViewController::versionText("0.3.1", "47").split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "Quenby");
  EXPECT_EQ(lines[1], "Version: v0.3.1 build 47");
  EXPECT_FALSE(lines[2].isEmpty());
  AboutViewController pane;
  EXPECT_TRUE(pane.about->text().startsWith("Quenby\nVersion: v" QUENBY_VERSION " build "));
}

TEST_F(AboutPane, theWebSiteButtonShowsOnlyWithAnAddressAndOpensIt) {
  // The panes here are never shown, so isVisible() would be false with or without an address.
  // isHidden() tells whether the button itself was hidden.
  EXPECT_TRUE(AboutViewController().website->isHidden());
  set(AboutViewController::kWebsiteKey, "https://example.org/quenby");
  AboutViewController pane;
  EXPECT_FALSE(pane.website->isHidden());

  const QString opened = dir_.filePath("opened");
  // The script appends each argument it gets on a line of its own, so the exact comparison at the
  // end also proves that it was started once, with one argument.
  storetest::writeFile(dir_.filePath("xdg-open"),
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + opened.toUtf8() + "\"\n");
  QFile::setPermissions(dir_.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ui::Workspace::shared().setProgramsForTesting(dir_.filePath("xdg-open"), "xdg-email");
  pane.website->click();
  EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(opened).size() > 0; }));
  ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
  EXPECT_EQ(storetest::readFile(opened), "https://example.org/quenby\n");
}

TEST_F(AboutPane, answersTheUpdateCheckWithAndWithoutAFeed) {
  AboutViewController pane;
  EXPECT_EQ(answerOf(pane), "Updates come from your package manager.");

  set(AppDelegate::kUpdateFeedKey, feedOffering("99.0"));
  // The same pane serves all four checks, so the feed setting has to be read at each click and not
  // when the pane is built.
  const QString newer = answerOf(pane);
  EXPECT_TRUE(newer.contains("Quenby 99.0 is available.")) << newer.toStdString();
  EXPECT_TRUE(newer.contains("href=\"https://example.org/quenby/99.0\"")) << newer.toStdString();
  EXPECT_TRUE(pane.checkForUpdates->isEnabled());

  set(AppDelegate::kUpdateFeedKey, feedOffering("0.0.1"));
  EXPECT_EQ(answerOf(pane), "Quenby " QUENBY_VERSION " is the newest version.");

  set(AppDelegate::kUpdateFeedKey, QUrl::fromLocalFile(dir_.filePath("missing.xml")).toString());
  EXPECT_TRUE(answerOf(pane).startsWith("The check for updates failed:"));
}

}  // namespace
