/*
 * Checks the pane that sets up the status item: the clock patterns and their titles, which
 * controls the display type and the font enable, the previews, and the effect on a running status
 * item. The fixture holds the time at 14:05:09 on Tuesday 3 March 2026 in Berlin with an American
 * locale, so titles, icons and clocks can be compared with written-out values. Changes here go to
 * the settings without setting the force-reload flag. The last test runs a whole AppDelegate on
 * private buses to see which changes redraw the item at once.
 */
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "app/appdelegate.h"
#include "app/statusdrawing.h"
#include "model/eventstoremanager.h"
#include "model/locationmanager.h"
#include "platform/ui/popoverwindow.h"
#include "platform/ui/statusitem.h"
#include "platform/ui/workspace.h"
#include "preferences/menuitemviewcontroller.h"
#include "resources/interfaceregistry.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/preferences/panefixture.h"
#include "tests/support/privatebus.h"
#include "tests/support/render.h"
#include "tests/support/statusnotifierwatcher.h"

namespace {

class MenuItemPaneTest : public testsupport::PaneTest {
 protected:
  // Type 2 shows both icon and clock, so the tests begin with the controls of both enabled.
  void SetUp() override {
    PaneTest::SetUp();
    settings().set(qint64(2), "siType");
  }
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  testsupport::ScopedLocale locale_{"en_US"};
  testsupport::ScopedNow now_{testsupport::dateIn("2026-03-03T14:05:09", "Europe/Berlin")};
};

// Lists the separators too, as empty texts, so a position in the result is the row in the popup.
QStringList titles(QComboBox* popup) {
  QStringList all;
  for (int i = 0; i < popup->count(); ++i) all << popup->itemText(i);
  return all;
}

TEST_F(MenuItemPaneTest, thePresetsAreTheLocalesPatternsTitledWithTheClockOfNow) {
  MenuItemViewController pane;
  // The list has an empty place for each separator and so shares its index with the popup: pattern
  // 10 belongs to row 10. It covers rows 0 to 13; a separator and "Custom" follow as rows 14 and
  // 15.
  EXPECT_EQ(pane.clockFormats.size(), 14);
  EXPECT_EQ(pane.clockFormats[1], "HH:mm");
  EXPECT_EQ(pane.clockFormats[10].toStdString(), "EEE MMM d HH:mm") << "the locale's order, no comma";
  EXPECT_EQ(
      titles(pane.formatType).join("|").toStdString(),
      "2:05 PM|14:05||Tue 2:05 PM|Tue 14:05||Mar 3 2:05 PM|Mar 3 14:05||Tue Mar 3 2:05 PM|Tue Mar 3 14:05||"
      "Tue Mar 3 2026 2:05 PM|Tue Mar 3 2026 14:05||Custom");
  EXPECT_EQ(pane.formatType->currentIndex(), 10) << "the first value of a fresh installation";
  EXPECT_EQ(pane.formatFree->text(), settings().stringForKey("siClockFormat"));

  choose(pane.formatType, 1);
  EXPECT_EQ(settings().stringForKey("siClockFormat"), "HH:mm");
  EXPECT_EQ(pane.formatFree->text(), "HH:mm");
  EXPECT_FALSE(forceReload()) << "the popover is not reloaded for the status item";
}

TEST_F(MenuItemPaneTest, anAppliedPatternSelectsItsPresetOrCustomAndAnEmptyOneNothing) {
  MenuItemViewController pane;
  // Putting text into the field changes no setting by itself; the click on the apply button does.
  const auto apply = [&](const QString& text) {
    pane.formatFree->setText(text);
    QTest::mouseClick(pane.formatApply, Qt::LeftButton);
  };
  // "EEE HH:mm" is the pattern of row 4, "Tue 14:05", so applying it by hand selects that preset.
  apply("EEE HH:mm");
  EXPECT_EQ(pane.formatType->currentIndex(), 4);
  apply("HH:mm:ss");
  EXPECT_EQ(settings().stringForKey("siClockFormat"), "HH:mm:ss");
  EXPECT_EQ(pane.formatType->currentIndex(), 15);
  EXPECT_EQ(pane.formatType->currentText(), "Custom");
  // An empty pattern is not stored: the settings keep "HH:mm:ss" from the step before, and a new
  // pane still shows Custom.
  apply("");
  EXPECT_EQ(settings().stringForKey("siClockFormat"), "HH:mm:ss");
  EXPECT_EQ(MenuItemViewController().formatType->currentIndex(), 15) << "read back";
}

TEST_F(MenuItemPaneTest, theDisplayTypeEnablesItsControlsAndTheFontItsBaseline) {
  MenuItemViewController pane;
  const QList<QWidget*> iconControls{pane.iconBlackWhite, pane.iconBigger, pane.iconBold};
  const QList<QWidget*> clockControls{pane.fontType, pane.formatType, pane.formatFree, pane.formatApply,
                                      pane.flashingSeparator};
  struct Case {
    int type;
    bool icon;
    bool clock;
  };
  // Type 0 is the icon alone, 1 the clock alone and 2 both; each group of controls must follow its
  // half.
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}}) {
    SCOPED_TRACE(c.type);
    choose(pane.displayType, c.type);
    EXPECT_EQ(settings().integerForKey("siType"), c.type);
    for (QWidget* control : iconControls) EXPECT_EQ(control->isEnabled(), c.icon);
    for (QWidget* control : clockControls) EXPECT_EQ(control->isEnabled(), c.clock);
    EXPECT_FALSE(pane.fontBaseline->isEnabled()) << "follows the font alone";
  }

  // No named font is chosen yet, so the baseline is still disabled and is enabled by hand. The
  // value 3 is there to show that choosing a font puts it back to 0.
  pane.fontBaseline->setEnabled(true);
  pane.fontBaseline->setValue(3);
  EXPECT_EQ(settings().integerForKey("siFontBaseline"), 3);
  // Stops the test on a system with too few fonts, as row 3 is used below.
  ASSERT_GT(pane.fontType->count(), 3) << "the system's font families follow";
  choose(pane.fontType, 3);
  EXPECT_EQ(settings().stringForKey("siFont"), pane.fontType->itemText(3));
  EXPECT_TRUE(pane.fontBaseline->isEnabled());
  EXPECT_EQ(pane.fontBaseline->value(), 0);
  EXPECT_EQ(settings().integerForKey("siFontBaseline"), 0);
  EXPECT_EQ(MenuItemViewController().fontType->currentIndex(), 3);
  // Row 1 is the monospace font: it stores an empty font name together with a flag of its own, and
  // it disables the baseline again.
  choose(pane.fontType, 1);
  EXPECT_EQ(settings().stringForKey("siFont"), "");
  EXPECT_TRUE(settings().boolForKey("siForceMonospace"));
  EXPECT_FALSE(pane.fontBaseline->isEnabled());
  // Now a font name and the monospace flag are both stored, and the flag must win when the pane is
  // built.
  settings().set(pane.fontType->itemText(3), "siFont");
  EXPECT_EQ(MenuItemViewController().fontType->currentIndex(), 1) << "monospace whatever the font";

  for (const auto& [box, key] :
       {std::pair{pane.iconBlackWhite, "siBlackAndWhiteIcon"}, std::pair{pane.iconBigger, "siBiggerFont"},
        std::pair{pane.iconBold, "siBoldFont"}, std::pair{pane.flashingSeparator, "siFlashSeparators"}}) {
    // Each box is checked against its own start value, so the loop does not depend on the
    // defaults.
    const bool before = settings().boolForKey(key);
    click(box);
    EXPECT_EQ(settings().boolForKey(key), !before) << key;
  }
  EXPECT_FALSE(forceReload());
}

TEST_F(MenuItemPaneTest, thePreviewsAreTheStatusItemsOwnDrawings) {
  settings().set(QString("HH:mm"), "siClockFormat");
  MenuItemViewController pane;
  EXPECT_EQ(pane.clockPreview->text(), "14:05");
  // The day drawn is 3, from the fixture's date. The expected image is converted to the format of
  // the shown one, because QImage treats images of different formats as unequal.
  EXPECT_EQ(pane.iconPreview->pixmap().toImage(),
            statusdrawing::dayIcon(3, {}).convertToFormat(pane.iconPreview->pixmap().toImage().format()));
  click(pane.iconBigger);
  statusdrawing::DayIconOptions bigger;
  bigger.bigger = true;
  EXPECT_EQ(pane.iconPreview->pixmap().toImage(),
            statusdrawing::dayIcon(3, bigger).convertToFormat(pane.iconPreview->pixmap().toImage().format()));
  choose(pane.displayType, 0);
  // The pane itself is not shown, so isVisible would be false in any case; isHidden tells whether
  // the label was hidden on purpose.
  EXPECT_TRUE(pane.clockPreview->isHidden());
}

// A long custom format is elided in the preview: the pane keeps its shape.
TEST_F(MenuItemPaneTest, aLongCustomFormatKeepsThePanesShape) {
  settings().set(QString("HH:mm"), "siClockFormat");
  // The size with a short clock is the measure for the long one below.
  const QSize usual = MenuItemViewController().sizeHint();
  // The quotes make the 300 letters literal text in the pattern, so the clock reads "14:05 "
  // followed by 300 times x.
  settings().set(QString("HH:mm '") + QString(300, 'x') + "'", "siClockFormat");
  MenuItemViewController pane;
  EXPECT_TRUE(pane.clockPreview->text().endsWith("xxx")) << "the whole clock is kept, only drawn shorter";
  // Without eliding, 300 letters would widen the pane by far more than the 40 pixels allowed here.
  EXPECT_LE(pane.sizeHint().width(), usual.width() + 40);
  pane.resize(pane.sizeHint());
  testsupport::renderAndSave(pane, "renders", "menuitem-long-format", Qt::white);
}

TEST_F(MenuItemPaneTest, theHelpOpensTheFormatPatternsPage) {
  QTemporaryDir folder;
  const QString opener = folder.filePath("open");
  const QString opened = folder.filePath("opened");
  // The link lands in its file whole: the file is renamed into place once it is written.
  storetest::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + opened.toUtf8() + ".tmp\" && mv \"" +
                                   opened.toUtf8() + ".tmp\" \"" + opened.toUtf8() + "\"\n");
  // The script is started as a program of its own, so its owner needs the right to execute it.
  QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The workspace is shared by the whole process, which is why the usual programs are put back at
  // the end of the test.
  ui::Workspace::shared().setProgramsForTesting(opener, opener);
  MenuItemViewController pane;
  QTest::mouseClick(pane.formatHelp, Qt::LeftButton);
  // The opener runs as a separate process, so its file appears some time after the click.
  EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(opened); }, 15000));
  EXPECT_EQ(storetest::readFile(opened),
            "https://www.unicode.org/reports/tr35/tr35-31/tr35-dates.html#Date_Format_Patterns\n");
  ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
}

// Stands in for the popover's content, which the status item does not need.
class Content : public QLabel, public ui::PopoverDelegate {
 public:
  void popoverWillShow() override {}
};

TEST_F(MenuItemPaneTest, aChangeRedrawsTheRunningStatusItemAtOnceAndTheBaselineWaitsForItsTick) {
  testsupport::PrivateBus session;
  testsupport::PrivateBus system;
  if (!session.isRunning() || !system.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
  // Registered before the application starts up below, and taken out again at the end because the
  // registry is shared with other tests.
  resources::InterfaceRegistry::shared().registerWidget("Main", "PopoverViewController",
                                                        [](QWidget*) { return new Content; });
  testsupport::StatusNotifierWatcher watcher(session.connect("tray"));
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system.connect("location")));
  AppDelegate::Services services;
  services.sessionBus = session.connect("program");
  services.systemBus = system.connect("program-system");
  services.eventStoreManager = &store;
  services.locationManager = &location;
  // Answers at once with yes, so that launching does not wait for a person.
  services.requestContactsAccess = [](std::function<void(bool)> answer) { answer(true); };
  {
    AppDelegate delegate(services);
    delegate.applicationDidFinishLaunching();
    // The pane is not handed the delegate, so this makes sure that the shared one is the one under
    // test.
    ASSERT_EQ(AppDelegate::shared(), &delegate);
    EXPECT_TRUE(delegate.statusItem()->title().isEmpty() || settings().integerForKey("siType") == 2);

    MenuItemViewController pane;
    choose(pane.displayType, 1);
    EXPECT_TRUE(delegate.statusItem()->image().isNull()) << "the clock alone";
    choose(pane.formatType, 1);
    EXPECT_EQ(delegate.statusItem()->title(), "14:05");
    click(pane.flashingSeparator);
    // The interval is in milliseconds, with a tolerance of 50, and replaces the longer wait that a
    // clock without seconds allows.
    EXPECT_NEAR(delegate.updateTimer()->interval(), 1000, 50) << "ticks each second to flash";
    choose(pane.displayType, 0);
    EXPECT_FALSE(delegate.statusItem()->image().isNull());
    EXPECT_TRUE(delegate.statusItem()->title().isEmpty());
    EXPECT_FALSE(forceReload());

    // Each redraw restarts the status item's timer; the baseline waits for its next tick.
    const QPointer<QTimer> timer = delegate.updateTimer();
    pane.fontBaseline->setEnabled(true);
    pane.fontBaseline->setValue(2);
    EXPECT_EQ(settings().integerForKey("siFontBaseline"), 2);
    // The same timer is still running, so the new baseline has been stored without a redraw.
    EXPECT_EQ(delegate.updateTimer(), timer.data());
    // The bold setting does redraw at once, which deletes the old timer and shows that the check
    // above could have failed.
    click(pane.iconBold);
    EXPECT_FALSE(timer) << "redrawn";
  }
  resources::InterfaceRegistry::shared().unregister("Main", "PopoverViewController");
}

}  // namespace
