/*
 * Presents pages over a plain popover widget with the push and pop animators, and checks where a
 * page starts, where it comes to rest and what remains after it is dismissed. Apart from the
 * render, each test waits until the slide's animation object is gone before it reads the final
 * geometry, the parent or the number of dimming views. The fixture shortens the slide through a
 * static setting and puts 250 back for the tests that follow. Dismissal leaves a page without a
 * parent, so the tests delete it themselves.
 */
#include "paging/animators.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>

#include "controls/modalview.h"
#include "tests/paging/render.h"

namespace {

// Counts direct children whose class is exactly ModalView, as a subclass has a meta object of its
// own. A view marked "gone" is left out even while it still exists.
int dimmingViews(const QWidget& presenting) {
  int count = 0;
  for (QObject* child : presenting.children())
    if (child->metaObject() == &ModalView::staticMetaObject && !child->property("gone").toBool()) ++count;
  return count;
}

QWidget* page() {
  auto* label = new QLabel("Event");
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, QColor(236, 242, 250));
  label->setPalette(palette);
  return label;
}

// Waits for the slide, however loaded the machine.
void waitForSlides(QWidget* presented) {
  // Relies on the animation being a child of the page and being deleted when it ends. After 5000
  // ms this records a failure but lets the test go on.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return presented->findChildren<QPropertyAnimation*>().isEmpty(); }, 5000));
}

class Animators : public ::testing::Test {
 protected:
  void SetUp() override { PresentationAnimator::setDurationForTesting(30); }
  void TearDown() override { PresentationAnimator::setDurationForTesting(250); }
  QWidget presenting;
};

struct PushCase {
  QSize popover;
  int width, x;
  bool dimmed;
};

TEST_F(Animators, thePushedPageEndsAtTheRightEdgeAtLeast300Wide) {
  // At 350 the page takes the full width and nothing is dimmed. At 500 half would be 250, so the
  // minimum of 300 applies and x is 500 - 300 = 200. At 800 half is 400, which is also x.
  for (const PushCase& c : {PushCase{{350, 535}, 350, 0, false}, PushCase{{500, 400}, 300, 200, true},
                            PushCase{{800, 420}, 400, 400, true}}) {
    SCOPED_TRACE(c.popover.width());
    presenting.resize(c.popover);
    QWidget* presented = page();
    NavigationPushControllerAnimator push;
    push.animatePresentation(presented, &presenting);
    EXPECT_EQ(presented->geometry(), QRect(c.popover.width(), 0, c.width, c.popover.height()));
    waitForSlides(presented);
    EXPECT_EQ(presented->geometry(), QRect(c.x, 0, c.width, c.popover.height()));
    EXPECT_EQ(dimmingViews(presenting), c.dimmed ? 1 : 0);

    push.animateDismissal(presented, &presenting);
    waitForSlides(presented);
    EXPECT_EQ(presented->parent(), nullptr);
    QTest::qWait(1);  // the dimming view is deleted later
    // Carries out the pending deletions at once, so the count below does not depend on when an
    // event loop gets to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dimmingViews(presenting), 0);
    delete presented;
  }
}

TEST_F(Animators, aPushDismissalTakesEveryDimmingViewAlsoOnesLeftBefore) {
  presenting.resize(600, 400);
  auto* leftover = new ModalView(&presenting);
  Q_UNUSED(leftover)
  QWidget* presented = page();
  NavigationPushControllerAnimator push;
  push.animatePresentation(presented, &presenting);
  // One is the leftover, the other the animator's own.
  EXPECT_EQ(dimmingViews(presenting), 2);
  bool done = false;
  push.animateDismissal(presented, &presenting, [&] { done = true; });
  waitForSlides(presented);
  EXPECT_TRUE(done);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dimmingViews(presenting), 0);
  delete presented;
}

TEST_F(Animators, thePoppedPageSlidesUpOverTheWholePopoverAndDownAgain) {
  presenting.resize(600, 400);
  QWidget* presented = page();
  NavigationPopControllerAnimator pop;
  pop.animatePresentation(presented, &presenting);
  EXPECT_EQ(presented->geometry(), QRect(0, 400, 600, 400));
  waitForSlides(presented);
  EXPECT_EQ(presented->geometry(), QRect(0, 0, 600, 400));
  EXPECT_EQ(dimmingViews(presenting), 0);
  pop.animateDismissal(presented, &presenting);
  waitForSlides(presented);
  EXPECT_EQ(presented->parent(), nullptr);
  delete presented;
}

// A popover resized under a presented page keeps the page where its animator put it.
TEST_F(Animators, aPresentedPageFollowsThePopoversSize) {
  // Inside a shown window, so that each resize reaches the popover view at once.
  QWidget window;
  window.resize(1200, 800);
  auto& popover = *new QWidget(&window);
  popover.resize(800, 420);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* pushed = page();
  NavigationPushControllerAnimator push;
  push.animatePresentation(pushed, &popover);
  waitForSlides(pushed);
  popover.resize(1000, 500);
  EXPECT_EQ(pushed->geometry(), QRect(500, 0, 500, 500));
  QWidget* popped = page();
  NavigationPopControllerAnimator pop;
  pop.animatePresentation(popped, &popover);
  waitForSlides(popped);
  popover.resize(640, 560);
  EXPECT_EQ(popped->geometry(), QRect(0, 0, 640, 560));
  pop.animateDismissal(popped, &popover);
  waitForSlides(popped);
  // Only the pushed page may follow this resize: 700 / 2 = 350 is both its width and its x.
  popover.resize(700, 560);
  EXPECT_EQ(popped->parent(), nullptr);
  EXPECT_EQ(pushed->geometry(), QRect(350, 0, 350, 560));
  delete popped;
  delete pushed;
}

TEST_F(Animators, renderOfAnEditorPageSlidingIn) {
  PresentationAnimator::setDurationForTesting(1000);
  presenting.resize(640, 400);
  auto* layout = new QLabel("the week grid underneath", &presenting);
  layout->setGeometry(presenting.rect());
  layout->setAlignment(Qt::AlignCenter);
  QWidget* presented = page();
  NavigationPushControllerAnimator push;
  push.animatePresentation(presented, &presenting);
  auto* slide = presented->findChild<QPropertyAnimation*>();
  ASSERT_NE(slide, nullptr);
  // Paused and set to 500 of 1000 ms, the slide gives the same picture on a slow machine as on a
  // fast one.
  slide->pause();
  slide->setCurrentTime(500);
  const QImage image = pagingtest::renderAndSave(presenting, "push-editor-half-way");
  // Half way: the panel's left edge lies between its start and its end.
  EXPECT_GT(presented->x(), 320);
  // The slide starts at x = 640, the popover's width, and ends at 640 - 320 = 320.
  EXPECT_LT(presented->x(), 640);
  slide->setCurrentTime(1000);
  delete presented;
}

}  // namespace
