/*
 * Switches autostart at login on and off inside a scoped XDG environment and checks the desktop
 * entry that results, then checks that a refused switch returns an error text and leaves the
 * setting off.
 */
#include "app/loginitem.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/environment.h"

namespace {

TEST(LoginItem, switchesTheHelpersAutostartEntry) {
  testsupport::ScopedXdg xdg;
  LoginItem& item = LoginItem::shared();
  EXPECT_EQ(item.identifier(), "quenby-mini");
  EXPECT_FALSE(item.startAtLogin());
  EXPECT_TRUE(item.setStartAtLogin(true));
  EXPECT_TRUE(item.startAtLogin());
  QFile entry(xdg.configHome() + "/autostart/quenby-mini.desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("\nExec=" + LoginItem::helperProgram().toUtf8() + "\n"));
  item.setStartAtLogin(false);
  EXPECT_FALSE(item.startAtLogin());
}

TEST(LoginItem, aFailedSwitchChangesNothing) {
  testsupport::ScopedXdg xdg;
  // A plain file takes the place of the autostart folder, so no entry can be created below it.
  QFile blocker(xdg.configHome() + "/autostart");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const auto result = LoginItem::shared().setStartAtLogin(true);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().isEmpty()) << "the refusal says why";
  EXPECT_FALSE(LoginItem::shared().startAtLogin());
}

}  // namespace
