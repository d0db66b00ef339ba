/*
 * Covers where a popover opens and what it tells its delegate. The placement is a plain
 * calculation checked against made-up screens; the second test then takes one window through
 * showing, losing focus and closing. Focus loss is played by sending WindowDeactivate straight to
 * the window, so its effect can be checked on the next line.
 */
#include "platform/ui/popoverwindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

namespace {

struct PlacementCase {
  const char* name;
  QRect anchor;
  QPoint expected;
};

TEST(PopoverWindow, placesItselfBelowTheItemAndStaysOnTheScreen) {
  const QRect screen(0, 30, 1920, 1050);  // a 30-pixel panel at the top
  const QSize size(350, 675);
  // The first item has its centre at x 1010, and taking off half the width of 350 gives 835. At
  // the right edge the centre 1900 would give 1725, which is held back to 1570 so that all 350
  // pixels fit.
  const PlacementCase cases[] = {
      {"below the item, centred", QRect(1000, 4, 22, 22), QPoint(1010 - 175, 30)},
      {"at the right edge", QRect(1890, 4, 22, 22), QPoint(1920 - 350, 30)},
      {"at the left edge", QRect(2, 4, 22, 22), QPoint(0, 30)},
      {"a click point only", QRect(700, 12, 1, 1), QPoint(700 - 175, 30)},
      {"below the panel when the point is inside it", QRect(700, 100, 1, 1), QPoint(525, 103)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::PopoverWindow::placement(c.anchor, size, screen), c.expected) << c.name;

  const QRect bottomPanelScreen(0, 0, 1920, 1050);
  EXPECT_EQ(ui::PopoverWindow::placement(QRect(1000, 1055, 22, 22), size, bottomPanelScreen),
            QPoint(835, 1050 - 675))
      << "a panel at the bottom opens the popover upwards";
}

class Content : public QLabel, public ui::PopoverDelegate {
 public:
  Content() : QLabel("content") {}
  bool keepOpen = false;
  int willShow = 0;
  int didClose = 0;
  // The content's own size at the moment of the call, which shows whether it was resized before
  // the notice.
  QSize sizeWhenTold;
  void popoverWillShow() override {
    ++willShow;
    sizeWhenTold = size();
  }
  bool popoverShouldClose() override { return !keepOpen; }
  void popoverDidClose() override { ++didClose; }
};

TEST(PopoverWindow, showsItsContentAtTheStoredSizeAndTellsTheDelegate) {
  ui::PopoverWindow popover;
  // Not deleted here: once set as the content it is a child of the popover, which deletes it.
  auto* content = new Content;
  popover.setContentWidget(content);
  popover.setDelegate(content);
  popover.setContentSize(QSize(400, 500));
  popover.setAnimates(false);
  QSignalSpy closed(&popover, &ui::PopoverWindow::closed);

  popover.showRelativeTo(QRect(100, 0, 22, 22));
  EXPECT_TRUE(popover.isShown());
  EXPECT_EQ(popover.size(), QSize(400, 500));
  EXPECT_EQ(content->willShow, 1);
  EXPECT_EQ(content->sizeWhenTold, QSize(400, 500)) << "told at the size it shows at, the first time too";
  EXPECT_EQ(content->parentWidget(), &popover);

  content->keepOpen = true;
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(&popover, &deactivate);
  EXPECT_TRUE(popover.isShown()) << "the delegate keeps it open";
  EXPECT_FALSE(popover.justClosedByFocusLoss());

  content->keepOpen = false;
  QCoreApplication::sendEvent(&popover, &deactivate);
  EXPECT_FALSE(popover.isShown()) << "a transient popover closes on focus loss";
  EXPECT_TRUE(popover.justClosedByFocusLoss());
  EXPECT_EQ(content->didClose, 1);
  EXPECT_EQ(closed.size(), 1);

  // keepOpen is still false, so it is the behaviour alone that keeps the popover open through the
  // next deactivation.
  popover.setBehavior(ui::PopoverWindow::Behavior::ApplicationDefined);
  popover.showRelativeTo(std::nullopt);
  QCoreApplication::sendEvent(&popover, &deactivate);
  EXPECT_TRUE(popover.isShown());
  popover.closePopover();
  EXPECT_EQ(closed.size(), 2);
}

}  // namespace
