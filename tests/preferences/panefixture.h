#pragma once
// The settings as a fresh installation has them, in throwaway XDG folders, and helpers to
// drive a pane's controls the way a user does.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "app/defaultsettings.h"
#include "model/plistmanager.h"
#include "platform/foundation/userdefaults.h"
#include "tests/support/environment.h"

namespace testsupport {

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    setupDefaultSettings();
    clearForceReload();
  }
  void TearDown() override { foundation::UserDefaults::resetForTesting(); }

  static foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }
  static void clearForceReload() { settings().set(false, "forceReload"); }
  static bool forceReload() { return settings().boolForKey("forceReload"); }

  // A click on the box, as the user gives it.
  static void click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  }
  // The row chosen in the popup's list, as the user chooses it.
  static void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
  }

  ScopedXdg xdg_;
};

}  // namespace testsupport
