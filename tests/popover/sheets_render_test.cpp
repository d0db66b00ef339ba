// The invitations sheet and the search panel as the user sees them in each kind of theme.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "controls/coloredviews.h"
#include "controls/flatbutton.h"
#include "model/colorhelpers.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "popover/alertsheet.h"
#include "popover/invitations.h"
#include "popover/searchview.h"
#include "tests/support/environment.h"
#include "tests/support/render.h"

namespace {

const QString kPictures = QStringLiteral("rendered");

class SheetLook : public ::testing::Test {
 protected:
  // The defaults are shared by the whole process, so they are cleared before a test as well as
  // after it.
  void SetUp() override { foundation::UserDefaults::resetForTesting(); }
  void TearDown() override {
    // Goes first: the theme manager is shared too and takes up a theme through update(), so
    // clearing the defaults alone would not tell it.
    theme(0);
    foundation::UserDefaults::resetForTesting();
  }
  static void theme(int raw) {
    PlistManager::shared().defaults().set(qint64(raw), "theme");
    ThemeManager::shared().update();
  }
  // As members these are in force before SetUp() runs and stay so until TearDown() is over, which
  // covers the resets of the defaults as well.
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
};

TEST_F(SheetLook, theBarTitleAndDoneTakeTheThemesColours) {
  struct Row {
    int theme;
    QColor bar, title, done;
  };
  // Theme 0 has colours on the text and a transparent bar. Themes 4 and 5 turn this round: the
  // title's red and the button's blue become the bar, under white text.
  const Row rows[] = {
      {0, Qt::transparent, QColor(221, 31, 41), QColor(7, 117, 174)},
      {4, QColor(221, 31, 41), Qt::white, Qt::white},
      {5, QColor(7, 117, 174), Qt::white, Qt::white},
      {6, darkBackgroundColor(), Qt::white, Qt::white},
  };
  for (const Row& row : rows) {
    theme(row.theme);
    // A new sheet is made after the theme is set, so a row shows how a sheet starts out, not how
    // an open one follows a change.
    InvitationsViewController sheet;
    sheet.resize(320, 240);
    sheet.titleField->setText("Mar 25, 2026");
    EXPECT_EQ(sheet.navigationView->color(), row.bar) << row.theme;
    EXPECT_EQ(sheet.titleField->palette().color(QPalette::WindowText), row.title) << row.theme;
    EXPECT_EQ(sheet.doneButton->textColor(), row.done) << row.theme;
    EXPECT_EQ(sheet.doneButton->activeTextColor(), row.done) << row.theme;
    testsupport::renderAndSave(sheet, kPictures, QStringLiteral("invitations-sheet-%1").arg(row.theme));
  }
}

TEST_F(SheetLook, theSearchPanelIsDarkOnlyInTheDarkestThemes) {
  PlistManager::shared().defaults().set(true, "searchTitle");
  PlistManager::shared().defaults().set(1774393200.0, "searchStart");  // 25 March 2026
  // Midnight of 25 April 2026 in Berlin, 31 days after the start less the hour lost to summer
  // time.
  PlistManager::shared().defaults().set(1777068000.0, "searchEnd");
  for (int raw : {0, 8}) {
    theme(raw);
    SearchView panel;
    panel.resize(350, 420);
    panel.updateView();
    // Opens the settings area, so that the date rows are in the saved picture.
    panel.onSettings();
    const QColor label = panel.dateStartDay->palette().color(QPalette::WindowText);
    EXPECT_EQ(label, raw == 8 ? QColor(Qt::white) : QColor(Qt::darkGray)) << raw;
    testsupport::renderAndSave(panel, kPictures, QStringLiteral("search-panel-%1").arg(raw), Qt::white);
  }
}

// The questions and error sheets show the program's own image, not a stock icon of the style.
TEST_F(SheetLook, anAlertShowsTheProgramsImage) {
  QWidget parent;
  parent.resize(350, 400);
  QMessageBox* box = popover::showErrorSheet(&parent, "The calendar is read-only.", nullptr);
  const QImage icon = box->iconPixmap().toImage();
  // Stops here on another size, because the pixel positions below are meant for a 64 by 64 image.
  ASSERT_EQ(icon.size(), QSize(64, 64));
  // The image's red top band and white page, where a stock icon has neither.
  EXPECT_EQ(icon.pixelColor(32, 14), QColor("#e0443e"));
  EXPECT_EQ(icon.pixelColor(20, 30), QColor(Qt::white));
  // showErrorSheet() returned without waiting for an answer, so the test ends the box itself.
  box->done(0);
}

}  // namespace
