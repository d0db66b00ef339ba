// The Calendars pane (with its editors), the Attachments pane and the About pane as the
// desktop's light and dark palettes draw them, saved in renders/ to be looked at.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>

#include "editors/panels/panellook.h"
#include "preferences/aboutviewcontroller.h"
#include "preferences/attachmentsviewcontroller.h"
#include "preferences/calendarsviewcontroller.h"
#include "tests/preferences/storefixture.h"
#include "tests/support/render.h"

namespace {

// Every count in these tests goes through here, so they all share the one closeness setting of 40.
int pixelsNear(const QImage& image, const QRect& area, QColor colour) {
  return testsupport::pixelsNear(image, area, colour, 40);
}

// Gives the place of a widget in a saved image, which is taken to have two pixels for each widget
// unit. A widget at (10, 20) sized 100 by 30 becomes (20, 40) sized 200 by 60. mapTo needs the
// second widget to be an ancestor of the first.
QRect imageRect(const QWidget& of, const QWidget& in) {
  return QRect(of.mapTo(&in, QPoint(0, 0)) * 2, of.size() * 2);
}

class PaneAloneRenders : public prefstest::StorePaneTest {
 protected:
  void SetUp() override {
    StorePaneTest::SetUp();
    addTwoAccounts();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Read after the style is set, so TearDown puts back the palette in force under Fusion; the
    // style itself is not put back here.
    saved_ = QApplication::palette();
  }
  void TearDown() override {
    QApplication::setPalette(saved_);
    StorePaneTest::TearDown();
  }
  // The light palette comes from the current style, so SetUp must have chosen Fusion before this
  // is called.
  static QPalette paletteFor(bool dark) {
    return dark ? panels::popoverPalette(true) : QApplication::style()->standardPalette();
  }
  QPalette saved_;
};

TEST_F(PaneAloneRenders, calendarsPaneAndItsEditorsLightAndDark) {
  activeSet()->setShows(identifierOf("Team"), "eventsVisible", false);
  CalendarSets::shared().save(*activeSet());
  CalendarSet travel;
  travel.setId(-1);
  travel.setName("Travel");
  travel.setColor(QColor(255, 149, 0));
  CalendarSets::shared().save(travel);
  for (const bool dark : {false, true}) {
    const QPalette palette = paletteFor(dark);
    // Set before the pane is built, so that its widgets are made and drawn under the palette being
    // tested.
    QApplication::setPalette(palette);
    const QString look = dark ? "dark" : "light";
    CalendarsViewController pane(nullptr, &manager());
    pane.dataHelper = dataHelper();
    pane.resize(640, 480);
    pane.show();
    QCoreApplication::processEvents();
    const QImage image = testsupport::renderAndSave(pane, "renders", "alone-Calendars-" + look);
    // The ground is the window colour; Work's title is drawn in its calendar's red.
    const QRect all(QPoint(0, 0), pane.size() * 2);
    // At 640 by 480 the doubled area is 1280 by 960, or 1228800 pixels, so more than 409600 must
    // be near the window colour.
    EXPECT_GT(pixelsNear(image, all, palette.color(QPalette::Window)), all.width() * all.height() / 3);
    EXPECT_GT(pixelsNear(image, imageRect(*pane.calendarsTableView, pane), QColor("#FF2968")), 30);
    EXPECT_GT(pixelsNear(image, imageRect(*pane.remindersTableView, pane), QColor("#CC73E1")), 30);

    QListWidget* table = pane.calendarsTableView;
    // Rows count from 0, so this is the third. Selecting it is enough to open the editor; no click
    // is sent.
    table->setCurrentRow(2);  // Work
    ASSERT_NE(pane.shownEditor(), nullptr);
    const QImage editing =
        testsupport::renderAndSave(pane, "renders", "alone-Calendars-editcalendar-" + look);
    // The editor's swatch shows the calendar's colour over the pane.
    EXPECT_GT(pixelsNear(editing, imageRect(*pane.popover, pane), QColor("#FF2968")), 100);

    // Closes the calendar editor first, because the next null check does not tell one kind of
    // editor from another.
    pane.calendarEditDidCancel();
    pane.addCalendarSet->click();
    ASSERT_NE(pane.shownEditor(), nullptr);
    const QImage newSet =
        testsupport::renderAndSave(pane, "renders", "alone-Calendars-editcalendarset-" + look);
    EXPECT_GT(pixelsNear(newSet, imageRect(*pane.popover, pane), QColor(27, 173, 248)), 100);
    pane.calendarSetEditDidCancel();

    // A new list says where it goes before anything is made.
    pane.addList->click();
    // The cast gives null both when no editor is open and when it is of another class, so one
    // assertion covers both.
    auto* newList = qobject_cast<CalendarEditViewController*>(pane.shownEditor());
    ASSERT_NE(newList, nullptr);
    const QImage list = testsupport::renderAndSave(pane, "renders", "alone-Calendars-newlist-" + look);
    for (QWidget* shown : {(QWidget*)newList->accountName, (QWidget*)newList->accountList}) {
      const QRect area = imageRect(*shown, pane);
      // Compared in undoubled pane coordinates, unlike the area above, which relies on the
      // popover's geometry being relative to the pane.
      EXPECT_TRUE(pane.popover->geometry().contains(QRect(shown->mapTo(&pane, QPoint(0, 0)), shown->size())));
      // Text in either colour role counts. Where the two roles are close, a pixel is counted
      // twice, so 11 pixels could pass the limit of 20.
      EXPECT_GT(pixelsNear(list, area, palette.color(QPalette::WindowText)) +
                    pixelsNear(list, area, palette.color(QPalette::ButtonText)),
                20);
    }
    pane.calendarEditDidCancel();
  }
}

TEST_F(PaneAloneRenders, attachmentsAndAboutLightAndDark) {
  for (const bool dark : {false, true}) {
    const QPalette palette = paletteFor(dark);
    QApplication::setPalette(palette);
    const QString look = dark ? "dark" : "light";
    AttachmentsViewController attachments(nullptr, &manager());
    attachments.resize(560, 240);
    attachments.show();
    QCoreApplication::processEvents();
    const QImage a = testsupport::renderAndSave(attachments, "renders", "alone-Attachments-" + look);
    EXPECT_GT(
        pixelsNear(a, imageRect(*attachments.message, attachments), palette.color(QPalette::WindowText)), 50);

    AboutViewController about;
    about.resize(560, 240);
    about.show();
    about.checkForUpdates->click();  // no feed: the package manager's answer
    // Handles pending events after the click, so the answer is laid out before the image that the
    // last check reads.
    QCoreApplication::processEvents();
    const QImage b = testsupport::renderAndSave(about, "renders", "alone-About-" + look);
    EXPECT_GT(pixelsNear(b, imageRect(*about.about, about), palette.color(QPalette::WindowText)), 200);
    EXPECT_GT(pixelsNear(b, imageRect(*about.updateAnswer, about), palette.color(QPalette::WindowText)), 50);
  }
}

}  // namespace
