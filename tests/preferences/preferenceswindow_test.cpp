/*
 * Tests drive a real PreferencesWindow through its toolbar, its keyboard shortcut and the
 * interface registry. The fixture puts the settings back to their defaults, registers the
 * interfaces and builds a window whose pane switches take no time; one test sets a duration of its
 * own to watch the fade. After a switch the tests ask for pane() again, because a switch puts a
 * new object there. Deletions and focus changes are carried out by events, so the tests send or
 * process those by hand before they check.
 */
#include "preferences/preferenceswindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "preferences/appearanceviewcontroller.h"
#include "preferences/calendarsviewcontroller.h"
#include "preferences/generalviewcontroller.h"
#include "preferences/viewviewcontroller.h"
#include "resources/interfaceregistry.h"
#include "tests/preferences/panefixture.h"
#include "tests/support/privatebus.h"

namespace {

// Given to the window as its delegate. A refresh that asks to scroll to the top or to take the
// focus fails the test from inside the call.
class RecordingDelegate : public PreferencesDelegate {
 public:
  int refreshes = 0;
  void refresh(bool scrollToTop, bool focus) override {
    EXPECT_FALSE(scrollToTop);
    EXPECT_FALSE(focus);
    ++refreshes;
  }
};

class PreferencesWindowTest : public testsupport::PaneTest {
 protected:
  void SetUp() override {
    // The defaults have to be in place before the window is built, since it opens with a pane
    // already in it.
    PaneTest::SetUp();
    PreferencesWindow::registerInterfaces();
    window_ = std::make_unique<PreferencesWindow>();
    window_->setAnimationDuration(0);
  }
  void TearDown() override {
    // The window goes while the settings it was built on still stand. Left to the fixture's
    // destructor, it would outlive the reset in PaneTest::TearDown.
    window_.reset();
    PaneTest::TearDown();
  }
  std::unique_ptr<PreferencesWindow> window_;
};

TEST_F(PreferencesWindowTest, theToolbarNamesTheEightPanesAndTheWindowOpensOnGeneral) {
  QStringList names;
  // The tag is the position in this list, so the order checked here also fixes the bare numbers
  // used further down: 0 is General, 1 View, 3 Edit, 4 Calendars, 5 Menu Item.
  for (int tag = 0; tag < PreferencesWindow::kPaneCount; ++tag) names << window_->toolbarItem(tag)->text();
  EXPECT_EQ(names, QStringList({"General", "View", "Appearance", "Edit", "Calendars", "Menu Item",
                                "Attachments", "About"}));
  EXPECT_TRUE(window_->toolbarItem(0)->isChecked());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // A tool bar that is too narrow hides the buttons that do not fit behind its extension arrow, so
  // a visible button proves the window is wide enough. This can only be asked once the window is
  // on screen.
  for (QAction* item : window_->toolbar()->actions())
    EXPECT_TRUE(window_->toolbar()->widgetForAction(item)->isVisible())
        << "room for " << item->text().toStdString();
  EXPECT_TRUE(qobject_cast<GeneralViewController*>(window_->pane()));
  for (int tag = 0; tag < PreferencesWindow::kPaneCount; ++tag)
    EXPECT_TRUE(resources::InterfaceRegistry::shared().contains("Preferences",
                                                                PreferencesWindow::kPaneIdentifiers[tag]));
}

TEST_F(PreferencesWindowTest, thePopoverGetsTheOneWindowEachTime) {
  auto& registry = resources::InterfaceRegistry::shared();
  // Only this pointer owns the window. The second call returns the same object, and a second owner
  // would delete it twice.
  std::unique_ptr<QWidget> first(registry.instantiate<QWidget>("Preferences", "PreferencesWindow"));
  QWidget* second = registry.instantiate<QWidget>("Preferences", "PreferencesWindow");
  EXPECT_EQ(first.get(), second);
  EXPECT_EQ(first.get(), PreferencesWindow::shared());
  // The popover asks for deletion on close; the one window is only hidden.
  first->setAttribute(Qt::WA_DeleteOnClose);
  first->show();
  // A QPointer turns null when its object is destroyed, so it can be asked safely whether the
  // window survived.
  QPointer<QWidget> watched(first.get());
  first->close();
  // WA_DeleteOnClose deletes through deleteLater, which waits for the event loop. Sending the
  // deferred deletions here makes a wrong one happen before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched);
}

TEST_F(PreferencesWindowTest, eachSwitchMakesAFreshPaneAndHandsOverWhatItNeeds) {
  RecordingDelegate delegate;
  window_->setDelegate(&delegate);
  EXPECT_EQ(qobject_cast<GeneralViewController*>(window_->pane())->delegatePreferences, &delegate)
      << "the General pane shown first gets it from whoever asked for the window";
  // The address is only compared, so no real DataHelper is needed. A pane must therefore not use
  // the helper while it is being set up.
  DataHelper* helper = reinterpret_cast<DataHelper*>(0x10);
  window_->setDataHelper(helper);

  window_->toolbarItem(4)->trigger();
  auto* calendars = qobject_cast<CalendarsViewController*>(window_->pane());
  ASSERT_TRUE(calendars);
  EXPECT_EQ(calendars->dataHelper, helper);
  EXPECT_TRUE(window_->toolbarItem(4)->isChecked());
  EXPECT_FALSE(window_->toolbarItem(0)->isChecked());

  window_->toolbarItem(1)->trigger();
  QPointer<QWidget> view = window_->pane();
  ASSERT_TRUE(qobject_cast<ViewViewController*>(view));
  // View is already the current pane, yet choosing it again must still replace it. The old pane is
  // deleted by a posted event, hence the sending before the QPointer is checked.
  window_->toolbarItem(1)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(view) << "the pane shown again is a new one, which reads the settings afresh";
  EXPECT_TRUE(qobject_cast<ViewViewController*>(window_->pane()));

  // setDelegate was called once, for the first General pane; the window has to remember the
  // delegate to hand it to this later one.
  window_->toolbarItem(0)->trigger();
  EXPECT_EQ(qobject_cast<GeneralViewController*>(window_->pane())->delegatePreferences, &delegate);
}

TEST_F(PreferencesWindowTest, aTallerPaneGrowsTheWindowDownwardWithAShortAnimation) {
  window_->setAnimationDuration(200);
  window_->toolbarItem(4)->trigger();  // before the window shows: at once
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Taken once the window is exposed, so that its first placement does not count as a move.
  const QRect small = window_->geometry();
  window_->toolbarItem(0)->trigger();
  EXPECT_TRUE(qobject_cast<CalendarsViewController*>(window_->pane())) << "the old pane fades first";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return qobject_cast<GeneralViewController*>(window_->pane()) != nullptr; }, 2000));
  const QRect tall = window_->geometry();
  EXPECT_GT(tall.height(), small.height());
  // With top and left unchanged, the extra height can only have gone to the bottom edge.
  EXPECT_EQ(tall.top(), small.top());
  EXPECT_EQ(tall.left(), small.left());
  EXPECT_EQ(window_->pane()->height(), window_->pane()->sizeHint().height());

  // A smaller pane shrinks the window again; a switch while another animates lands on the
  // newest pane alone.
  window_->toolbarItem(1)->trigger();
  // Triggered before any event runs, so the switch to View is still under way when the one to
  // Calendars arrives.
  window_->toolbarItem(4)->trigger();
  // About half of the 200 ms animation: the height must already have left its starting value.
  QTest::qWait(100);
  EXPECT_LT(window_->geometry().height(), tall.height()) << "shrinking while the old pane fades";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return qobject_cast<CalendarsViewController*>(window_->pane()) != nullptr; }, 2000));
  // Longer than a whole animation, so a leftover switch to View would have time to put its pane in
  // after Calendars.
  QTest::qWait(300);
  EXPECT_TRUE(qobject_cast<CalendarsViewController*>(window_->pane()));
  EXPECT_EQ(window_->geometry().height(), small.height());
}

TEST_F(PreferencesWindowTest, ctrlWAloneClosesAndClosingCommitsTheSettings) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // Near misses: W with no modifier, and Ctrl+W with one modifier too many. Each must leave the
  // window open.
  for (Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier), Qt::KeyboardModifiers(Qt::NoModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::MetaModifier)}) {
    QTest::keyClick(window_.get(), Qt::Key_W, modifiers);
    EXPECT_TRUE(window_->isVisible()) << modifiers.toInt();
  }
  settings().set(true, "weekAgendaUpdate");
  QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(window_->isVisible());
  // The file itself is read, since asking the settings object would not show that the value
  // reached the disk.
  QFile file(settings().filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "committed at the close";
  EXPECT_TRUE(file.readAll().contains("weekAgendaUpdate"));
}

// Ctrl+W closes whichever control has the keyboard focus: the key goes to the focus widget.
TEST_F(PreferencesWindowTest, ctrlWClosesWhateverControlHasTheFocus) {
  struct Row {
    const char* kind;
    int pane;
    std::function<QWidget*(QWidget* pane)> control;
  };
  // The null pointer passed in only carries a type: first((QComboBox*)nullptr) yields a function
  // that searches a pane for QComboBox children. It returns the first one that is visible, enabled
  // and able to take the focus, or null, which the ASSERT_NE below reports.
  const auto first = [](auto* type) {
    return [](QWidget* pane) -> QWidget* {
      const auto found = pane->findChildren<std::remove_pointer_t<decltype(type)>*>();
      for (auto* widget : found)
        if (widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) return widget;
      return nullptr;
    };
  };
  const Row rows[] = {
      {"popup", 0, first((QComboBox*)nullptr)},      {"checkbox", 0, first((QCheckBox*)nullptr)},
      {"text field", 5, first((QLineEdit*)nullptr)}, {"stepper", 3, first((QAbstractSpinBox*)nullptr)},
      {"table", 4, first((QListWidget*)nullptr)},    {"button", 4, first((QPushButton*)nullptr)},
  };
  settings().set(qint64(2), "siType");  // icon and clock: every control of the menu-item pane enabled
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    // The previous row closed the window, so each row opens it again. It must also be active, as
    // focusWidget() is null while no window of the application is.
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    window_->OnSwitch(row.pane);
    QCoreApplication::processEvents();
    QWidget* control = row.control(window_->pane());
    ASSERT_NE(control, nullptr);
    control->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), control);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    // Does nothing after a successful close; if the key failed, the next row still starts from a
    // hidden window.
    window_->hide();
  }
}

}  // namespace
