/*
 * Drives a colour button and the grid in its popover with simulated mouse events, and checks the
 * colours chosen, the delegate calls and the rendered pixels. A click on the button opens the
 * popover, a click in the grid chooses a colour or opens the colour panel, and a drag reorders the
 * palette. The colour panel is reached through a static function and shared by all buttons, so the
 * fixture hides it before and after each test. Points are in grid coordinates, with the origin at
 * the top left.
 */
#include "controls/colorbutton.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QMouseEvent>
#include <QTest>

#include "controls/colorgridview.h"
#include "tests/controls/render.h"

namespace {

using Type = JXColorGridViewSelectionType;

// Records choices and palette changes apart, since a drag must report the second and never the
// first.
struct Recorder : JXColorButtonDelegate {
  struct Choice {
    JXColorButton* button;
    QColor color;
    Type type;
  };
  QList<Choice> choices;
  int paletteChanges = 0;
  void colorButton(JXColorButton* button, const QColor& color, Type type) override {
    choices.append({button, color, type});
  }
  void colorButtonDidChangeColors() override { ++paletteChanges; }
};

// Sent directly to the widget and handled before the call returns, so the grid knows its hovered
// item by the next line. The real pointer is not moved.
void hover(QWidget* widget, QPointF point) {
  QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

class ColorButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button.resize(44, 22);
    button.delegate = &recorder;
    button.show();
    JXColorButton::colorPanel()->hide();
  }
  void TearDown() override { JXColorButton::colorPanel()->hide(); }

  JXColorGridView* openGrid() {
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isPopoverShown());
    return button.gridView();
  }
  // Hovers first, as a real pointer would reach the spot before it clicks.
  void clickGrid(QPointF point) {
    JXColorGridView* grid = button.gridView();
    hover(grid, point);
    QTest::mouseClick(grid, Qt::LeftButton, {}, point.toPoint());
  }

  // Declared before the button, which holds a pointer to it, so it is destroyed after the button.
  Recorder recorder;
  JXColorButton button;
};

}  // namespace

// The default row and the custom row take 28 each: 132 with both, 104 without the custom row, 76
// without either. The grid must be resized by the setters themselves, as the popover is not open
// here.
TEST_F(ColorButtonTest, popoverSizeFollowsTheRowsItShows) {
  struct Case {
    bool custom, byDefault;
    QSizeF size;
  };
  for (const Case& c :
       {Case{true, true, {100, 132}}, Case{false, true, {100, 104}}, Case{false, false, {100, 76}}}) {
    button.setUsesCustomColor(c.custom);
    button.setUsesDefaultColor(c.byDefault);
    EXPECT_EQ(button.popoverRequiredFrameSize(), c.size) << c.custom << c.byDefault;
    EXPECT_EQ(QSizeF(button.gridView()->size()), c.size);
  }
}

TEST_F(ColorButtonTest, pointerRuleFindsRowsBoxesAndGaps) {
  JXColorGridView* grid = openGrid();
  struct Case {
    QPointF point;
    Type state;
    std::optional<QColor> color;
  };
  // Boxes are 24 apart in both directions, and below the default row the first one starts at (4,
  // 32). So (30, 60) lies in the second box of the second row, which starts at (28, 56). A gap
  // between boxes selects nothing, while the custom row tells its box from the rest of the row.
  const Case cases[] = {
      {{50, 28}, Type::defaultColorSelection, {}},
      {{50, 30}, Type::noSelection, {}},
      {{10, 32}, Type::colorGridSelection, QColor(Qt::white)},
      {{3.5, 40}, Type::colorGridSelection, QColor(Qt::white)},  // half the border width outside
      {{24.5, 40}, Type::colorGridSelection, QColor(Qt::white)},
      {{26, 40}, Type::noSelection, {}},
      {{30, 60}, Type::colorGridSelection, QColor(Qt::magenta)},
      {{50, 100}, Type::customColorPanelDesired, {}},
      {{10, 110}, Type::customColorSelection, {}},
  };
  for (const Case& c : cases) {
    grid->hitTest(c.point);
    EXPECT_EQ(grid->menuSelectionState(), c.state) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(grid->selectedColor(), c.color) << c.point.x() << "," << c.point.y();
  }
  EXPECT_EQ(grid->titleX(), 35.2);
  EXPECT_EQ(grid->customBoxOrigin(), QPointF(4, 106));
}

// Everything moves up by the 28 of the missing row, so the custom box is now hit at y 80 and no
// longer at 110. The grid is used here without opening the popover.
TEST_F(ColorButtonTest, withoutTheDefaultRowTheBoxesMoveUpAndNeverMeetTheCustomRow) {
  button.setUsesDefaultColor(false);
  JXColorGridView* grid = button.gridView();
  EXPECT_EQ(grid->boxOrigin(0, 0), QPointF(4, 4));
  EXPECT_LE(grid->boxOrigin(2, 0).y() + button.boxHeight(), grid->customRowTop());
  grid->hitTest({10, 10});
  EXPECT_EQ(grid->selectedColor(), QColor(Qt::white));
  grid->hitTest({10, 80});
  EXPECT_EQ(grid->menuSelectionState(), Type::customColorSelection);
}

// A palette colour leaves the custom colour alone. Any other colour makes the button take the
// panel's current colour as its custom one, here cyan, and not the colour just set.
TEST_F(ColorButtonTest, anUnknownColourTakesTheCustomPlaceFromThePanel) {
  const QColor before = button.customColor();
  button.setColor(Qt::red);  // in the palette
  EXPECT_EQ(button.customColor(), before);
  JXColorButton::colorPanel()->setCurrentColor(Qt::cyan);
  button.setColor(QColor(10, 20, 30));
  EXPECT_EQ(button.color(), QColor(10, 20, 30));
  EXPECT_EQ(button.customColor(), QColor(Qt::cyan));
  EXPECT_TRUE(recorder.choices.isEmpty()) << "setting the colour from code tells nobody";
}

TEST_F(ColorButtonTest, templateIconIsLightOnDarkOpaqueColours) {
  QImage icon(8, 8, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::black);
  button.setImage(icon);
  button.setImageIsTemplate(true);
  struct Case {
    QColor color;
    QColor tint;
  };
  // Black at alpha 127 keeps the normal tint: a colour has to be both dark and opaque enough to
  // call for the light one.
  const Case cases[] = {{Qt::black, button.imageLightColor()},
                        {Qt::white, button.imageNormalColor()},
                        {QColor(0, 0, 0, 127), button.imageNormalColor()}};
  for (const Case& c : cases) {
    button.setColor(c.color);
    // QColor::rgb() always reports full alpha, so only the colour channels are compared.
    EXPECT_EQ(button.image().pixelColor(4, 4).rgb(), c.tint.rgb())
        << c.color.name(QColor::HexArgb).toStdString();
  }
}

TEST_F(ColorButtonTest, choosingABoxOrARowSetsTheColourAndClosesThePopover) {
  button.setDefaultColor(Qt::blue);
  struct Case {
    QPointF point;
    QColor color;
    Type type;
  };
  // The custom colour is read before the loop starts, so the last row also checks that the two
  // choices before it left that colour unchanged.
  const Case cases[] = {{{30, 60}, Qt::magenta, Type::colorGridSelection},
                        {{50, 14}, Qt::blue, Type::defaultColorSelection},
                        {{10, 110}, button.customColor(), Type::customColorSelection}};
  for (const Case& c : cases) {
    recorder.choices.clear();
    openGrid();
    clickGrid(c.point);
    EXPECT_FALSE(button.isPopoverShown());
    EXPECT_EQ(button.color(), c.color);
    ASSERT_EQ(recorder.choices.size(), 1);
    EXPECT_EQ(recorder.choices[0].button, &button);
    EXPECT_EQ(recorder.choices[0].color, c.color);
    EXPECT_EQ(recorder.choices[0].type, c.type);
    EXPECT_EQ(button.lastSelectionType, c.type);
  }
}

// The same click has two meanings. While the panel is hidden it only shows the panel and reports
// nothing; once the panel is visible it chooses the custom colour.
TEST_F(ColorButtonTest, customRowBesideItsBoxOpensThePanelThenChoosesTheCustomColour) {
  const QColor before = button.color();
  openGrid();
  clickGrid({60, 115});
  EXPECT_TRUE(JXColorButton::colorPanel()->isVisible());
  EXPECT_EQ(button.color(), before);
  EXPECT_TRUE(recorder.choices.isEmpty());

  openGrid();
  clickGrid({60, 115});
  ASSERT_EQ(recorder.choices.size(), 1);
  EXPECT_EQ(recorder.choices[0].type, Type::customColorPanelDesired);
  EXPECT_EQ(button.color(), button.customColor());
}

TEST_F(ColorButtonTest, panelColoursGoToTheButtonClickedLast) {
  openGrid();
  clickGrid({60, 115});  // opens the panel
  JXColorButton newer;   // becomes the panel's target, yet was never clicked
  Recorder other;
  newer.delegate = &other;
  // The colour goes to the button whose grid was clicked and becomes its custom colour as well;
  // the newer button keeps its white.
  JXColorButton::colorPanel()->setCurrentColor(QColor(12, 34, 56));
  EXPECT_EQ(button.color(), QColor(12, 34, 56));
  EXPECT_EQ(button.customColor(), QColor(12, 34, 56));
  EXPECT_EQ(newer.color(), QColor(Qt::white));
  ASSERT_EQ(recorder.choices.size(), 1);
  EXPECT_EQ(recorder.choices[0].button, &button);
  EXPECT_EQ(recorder.choices[0].type, Type::customColorSelection);
  EXPECT_TRUE(other.choices.isEmpty());

  JXColorButton::colorPanel()->hide();
  JXColorButton::colorPanel()->setCurrentColor(Qt::green);
  EXPECT_EQ(button.color(), QColor(12, 34, 56)) << "a hidden panel sends nothing";
}

// Each time the pointer enters another box, the dragged colour changes places with the one there.
// From white, grey, dark grey, black, the first move gives grey, white, dark grey, black and the
// second grey, dark grey, white, black. That makes two palette changes.
TEST_F(ColorButtonTest, draggingABoxAcrossARowCarriesItAlong) {
  JXColorGridView* grid = openGrid();
  const JXColorButton::Palette before = button.colors();
  const auto row = before[0];  // white, grey, dark grey, black
  hover(grid, {10, 40});
  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(10, 40));
  QTest::mouseMove(grid, QPoint(35, 40));
  QTest::mouseMove(grid, QPoint(60, 40));
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(60, 40));
  const QList<QColor> expected{row[1], row[2], row[0], row[3]};
  EXPECT_EQ(button.colors()[0], expected);
  EXPECT_EQ(button.colors().mid(1), before.mid(1));
  EXPECT_EQ(recorder.paletteChanges, 2);
  EXPECT_TRUE(recorder.choices.isEmpty()) << "a drag chooses nothing";
  EXPECT_TRUE(button.isPopoverShown());
}

// A transparent entry stands for an empty box. The drag passes over an equal red and then the
// empty box, and neither may move. Setting the palette from code is not reported either, so the
// count stays at 0.
TEST_F(ColorButtonTest, draggingOntoTheSameColourOrAnEmptyBoxChangesNothing) {
  button.setColors({{Qt::red, Qt::red, Qt::transparent}});
  EXPECT_FALSE(button.colorGridMoveColor(Qt::red, Qt::red));
  JXColorGridView* grid = openGrid();
  hover(grid, {10, 40});
  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(10, 40));
  QTest::mouseMove(grid, QPoint(35, 40));
  QTest::mouseMove(grid, QPoint(60, 40));
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(60, 40));
  EXPECT_EQ(button.colors()[0], (QList<QColor>{Qt::red, Qt::red, Qt::transparent}));
  EXPECT_EQ(recorder.paletteChanges, 0);
}

// Besides opening the popover, the press must make this button the current one, so that the
// panel's colours go to it.
TEST_F(ColorButtonTest, accessibilityPressOpensThePopoverLikeAClick) {
  EXPECT_TRUE(button.accessibilityPerformPress());
  EXPECT_TRUE(button.isPopoverShown());
  EXPECT_EQ(JXColorButton::currentColorButton(), &button);
}

TEST_F(ColorButtonTest, gridRendersRowsBoxesAndHoverMarks) {
  button.setCustomColorTitle("A very long custom-colour title that cannot fit");
  JXColorGridView* grid = openGrid();
  const QImage plain = controlstest::renderAndSave(*grid, "colorgrid");
  // The empty box at row 2, column 1 (28, 80): white with a red diagonal.
  EXPECT_EQ(controlstest::at(plain, 30, 82), QColor(Qt::white));
  // The point (38, 90) is the middle of the box, where the diagonal crosses. Green only has to
  // stay below half, which leaves room for smoothing against the white.
  EXPECT_EQ(controlstest::at(plain, 38, 90).red(), 255);
  EXPECT_LT(controlstest::at(plain, 38, 90).green(), 128);

  hover(grid, {60, 115});
  const QImage band = controlstest::renderAndSave(*grid, "colorgrid-custom-row");
  EXPECT_EQ(controlstest::at(band, 90, 101), button.selectedMenuItemColor())
      << "the band covers the strip above";
  // Moving the pointer to the top row has to bring the band there, right up to the upper edge of
  // the popover.
  hover(grid, {14, 14});
  const QImage defaultRow = controlstest::renderAndSave(*grid, "colorgrid-default-row");
  EXPECT_EQ(controlstest::at(defaultRow, 90, 2), button.selectedMenuItemColor());
  hover(grid, {40, 64});
  controlstest::renderAndSave(*grid, "colorgrid-box-hover");
  // The point (40, 64) lies inside the box that starts at (28, 56), the magenta one.
  EXPECT_EQ(grid->selection()->color, QColor(Qt::magenta));

  button.setColor(QColor(40, 120, 200));
  controlstest::renderAndSave(button, "colorbutton");
}
