#include "controls/ogswitch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "tests/controls/render.h"

namespace {

class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toggle.resize(42, 24);
    toggle.show();
  }
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toggle.isAnimating(); }, 2000));
  }
  // Drags from one point through the given points, one drag event each.
  void drag(QPoint from, const QList<QPoint>& through) {
    QTest::mousePress(&toggle, Qt::LeftButton, {}, from);
    for (QPoint point : through) QTest::mouseMove(&toggle, point);
  }

  OGSwitch toggle;
};

const qreal kRestWidth = (42 - 2) / 1.38;

}  // namespace

TEST_F(SwitchTest, aClickFlipsTheStateAndSendsOneAction) {
  QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
  QTest::mousePress(&toggle, Qt::LeftButton, {}, {10, 12});
  EXPECT_NEAR(toggle.knobFrame().width(), 40 / 1.6180339875, 1e-9) << "the knob narrows while pressed";
  QTest::mouseRelease(&toggle, Qt::LeftButton, {}, {10, 12});
  EXPECT_EQ(toggle.state(), OGSwitch::On);
  EXPECT_EQ(clicked.count(), 1);
  settle();
  EXPECT_EQ(toggle.shownKnobFrame(), QRectF(42 - kRestWidth - 1, 1, kRestWidth, 22));
  EXPECT_EQ(toggle.shownTrackColor(), toggle.tintColor());
}

TEST_F(SwitchTest, settingTheStateFromCodeAnimatesButSendsNothing) {
  QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
  toggle.setState(OGSwitch::On);
  EXPECT_TRUE(toggle.isAnimating());
  EXPECT_EQ(toggle.shownKnobFrame().x(), 1) << "the knob starts where it was";
  settle();
  EXPECT_NEAR(toggle.shownKnobFrame().x(), 42 - kRestWidth - 1, 1e-9);
  EXPECT_EQ(clicked.count(), 0);
}

TEST_F(SwitchTest, onlyEveryFourthDragEventMovesTheKnob) {
  drag({5, 12}, {{30, 12}, {31, 12}, {32, 12}});
  settle();
  EXPECT_EQ(toggle.shownKnobFrame().x(), 1) << "three drag events do nothing";
  QTest::mouseMove(&toggle, {33, 12});
  settle();
  EXPECT_NEAR(toggle.shownKnobFrame().x(), 42 - toggle.knobFrame().width() - 1, 1e-9);
  EXPECT_EQ(toggle.shownTrackColor(), toggle.tintColor()) << "the track looks on while dragged there";
}

TEST_F(SwitchTest, aDragSendsAnActionOnlyWhenItEndsOnTheOtherSide) {
  struct Case {
    int startState;
    int endX;
    int actions;
    int state;
  };
  const Case cases[] = {{OGSwitch::Off, 35, 1, OGSwitch::On},
                        {OGSwitch::Off, 8, 0, OGSwitch::Off},
                        {OGSwitch::On, 8, 1, OGSwitch::Off},
                        {OGSwitch::On, 35, 0, OGSwitch::On}};
  for (const Case& c : cases) {
    toggle.setOn(c.startState, false);
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    drag({20, 12}, {{c.endX, 12}, {c.endX, 12}, {c.endX, 12}, {c.endX, 12}});
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, {c.endX, 12});
    EXPECT_EQ(clicked.count(), c.actions) << c.startState << " to x " << c.endX;
    EXPECT_EQ(toggle.state(), c.state) << c.startState << " to x " << c.endX;
  }
}

TEST_F(SwitchTest, disabledOrLockedSwitchIgnoresMouseAndSpaceBar) {
  toggle.setFocus();
  struct Case {
    const char* name;
    std::function<void()> block;
    std::function<void()> unblock;
  };
  const Case cases[] = {
      {"disabled", [&] { toggle.setEnabled(false); }, [&] { toggle.setEnabled(true); }},
      {"locked", [&] { toggle.lockInteraction = true; }, [&] { toggle.lockInteraction = false; }},
  };
  for (const Case& c : cases) {
    c.block();
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, {10, 12});
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&toggle, &space);
    EXPECT_EQ(toggle.state(), OGSwitch::Off) << c.name;
    EXPECT_EQ(clicked.count(), 0) << c.name;
    c.unblock();
  }
  QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_EQ(toggle.state(), OGSwitch::On) << "the space bar flips an enabled switch";
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(SwitchTest, keyboardFocusIsARingAroundTheTrackAndMouseFocusShowsNone) {
  toggle.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&toggle));
  toggle.setOn(OGSwitch::On, false);
  const QColor ring = toggle.palette().highlight().color();
  auto close = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
  };
  struct Case {
    Qt::FocusReason reason;
    bool ring;
  };
  for (const Case& c : {Case{Qt::TabFocusReason, true}, Case{Qt::MouseFocusReason, false},
                        Case{Qt::BacktabFocusReason, true}, Case{Qt::OtherFocusReason, false}}) {
    toggle.clearFocus();
    toggle.setFocus(c.reason);
    ASSERT_TRUE(toggle.hasFocus()) << c.reason;
    EXPECT_EQ(toggle.showsFocusRing(), c.ring) << c.reason;
    const QImage image =
        controlstest::renderAndSave(toggle, c.ring ? "switch-keyboard-focus" : "switch-mouse-focus");
    EXPECT_EQ(close(controlstest::at(image, 21, 1), ring), c.ring)
        << "on the track's top edge, over the knob";
    EXPECT_EQ(close(controlstest::at(image, 8, 22.5), ring), c.ring) << "on its bottom edge";
    EXPECT_EQ(controlstest::at(image, 0.5, 0.5), QColor(Qt::white)) << "no square frame in the corners";
  }

  // A click on a keyboard-focused switch puts the ring away; using a key brings it back.
  toggle.setFocus(Qt::TabFocusReason);
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, {10, 12});
  EXPECT_TRUE(toggle.hasFocus());
  EXPECT_FALSE(toggle.showsFocusRing());
  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_TRUE(toggle.showsFocusRing());
  toggle.clearFocus();
  EXPECT_FALSE(toggle.showsFocusRing());
}

TEST_F(SwitchTest, knobShapeAndSideFollowTheSettings) {
  toggle.ignoreRatio = true;
  EXPECT_EQ(toggle.knobFrame(), QRectF(1, 1, 22, 22)) << "a circle of the track height less 2";
  toggle.ignoreRatio = false;
  toggle.setOn(OGSwitch::Mixed, false);
  EXPECT_NEAR(toggle.knobFrame().x(), 42 - kRestWidth - 1, 1e-9) << "mixed sits on the right";
  EXPECT_EQ(toggle.shownTrackColor(), toggle.disabledBackgroundColor()) << "but shows the off colours";
  EXPECT_EQ(toggle.shownBorderColor(), toggle.disabledBorderColor());
}

TEST_F(SwitchTest, rendersOnOffAndDisabled) {
  QImage icon(10, 10, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  {
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(120, 120, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 6, 6));
  }
  toggle.setInactiveIcon(icon);
  toggle.awakeFromNib();
  settle();
  const QImage off = controlstest::renderAndSave(toggle, "switch-off");
  EXPECT_EQ(controlstest::at(off, 35, 12), QColor(Qt::white)) << "the track is clear when off";
  toggle.setOn(OGSwitch::On, false);
  settle();
  const QImage on = controlstest::renderAndSave(toggle, "switch-on");
  EXPECT_EQ(controlstest::at(on, 5, 12).rgb(), toggle.tintColor().rgb());
  EXPECT_EQ(controlstest::at(on, 42 - kRestWidth / 2 - 1, 3), QColor(Qt::white)) << "the knob on the right";
  toggle.setEnabled(false);
  settle();
  EXPECT_EQ(toggle.shownOpacity(), 0.5);
  const QImage disabled = controlstest::renderAndSave(toggle, "switch-disabled");
  const QColor tint = toggle.tintColor().toRgb();
  EXPECT_NEAR(controlstest::at(disabled, 5, 12).red(), (tint.red() + 255) / 2, 2);
}
