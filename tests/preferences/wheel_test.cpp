// The wheel over a pane's pop-ups and fields: only the one the user picked steps and stores.
#include "tests/support/wheel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QTimeEdit>

#include "preferences/editviewcontroller.h"
#include "preferences/preferenceswindow.h"
#include "tests/preferences/panefixture.h"

namespace {

using WheelPaneTest = testsupport::PaneTest;
using testsupport::turnWheel;

// Scrolling through the pane must not change a setting just because a control passes under the
// pointer. Without the focus a control ignores the wheel; once clicked, it steps.
TEST_F(WheelPaneTest, aWheelOverAControlWithoutTheFocusStoresNothingAndAFocusedOneSteps) {
  PreferencesWindow::registerInterfaces();
  PreferencesWindow window;
  window.setAnimationDuration(0);
  window.show();
  window.toolbarItem(3)->trigger();  // "Edit"
  QApplication::processEvents();
  auto* edit = qobject_cast<EditViewController*>(window.pane());
  ASSERT_TRUE(edit);
  EditViewController& pane = *edit;
  struct Row {
    const char* name;
    QWidget* control;
    const char* key;
  };
  const Row rows[] = {
      {"duration pop-up", pane.defaultDuration, "defaultDuration"},
      {"alarm pop-up", pane.defaultAlarm, "defaultAlarm"},
      {"availability pop-up", pane.defaultAvailability, "defaultAvailability"},
      {"completion stepper", pane.completeAfterStepper, "reminderCompleting"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const qint64 before = settings().integerForKey(row.key);
    // Cleared right before the wheel turns, so a flag found afterwards can only come from it.
    clearForceReload();
    turnWheel(row.control, -2);
    EXPECT_EQ(settings().integerForKey(row.key), before);
    EXPECT_FALSE(forceReload());
    // The wheel must not hand over the focus either, or the next turn would step the control.
    EXPECT_FALSE(row.control->hasFocus());
  }
  // Picked with a click, the duration pop-up steps.
  QComboBox* duration = pane.defaultDuration;
  QTest::mouseClick(duration, Qt::LeftButton, {}, duration->rect().center());
  QApplication::processEvents();
  // The click may leave the list open, and an open list would take the wheel itself. Closing it
  // leaves the focus on the pop-up.
  if (duration->view()->isVisible()) duration->hidePopup();
  ASSERT_TRUE(duration->hasFocus());
  const qint64 before = settings().integerForKey("defaultDuration");
  turnWheel(duration, -1);
  // Only a change is required, so the test does not depend on the order of the durations.
  EXPECT_NE(settings().integerForKey("defaultDuration"), before);
}

}  // namespace
