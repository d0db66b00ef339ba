// The colour row shared by the editor pages: the custom colours it loads and keeps, the own
// colour each kind of choice gives, and what a rearranged palette stores.
#include "editors/panels/colorrow.h"

#include <QVariantList>

#include "model/colorhelpers.h"
#include "platform/foundation/colorarchive.h"
#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::ColorRow;
using Type = JXColorGridViewSelectionType;

class ColorRowTest : public panelstest::PanelTest {
 protected:
  // Writes the list that the row loads, so it has to run before the row is made. With junk, a byte
  // string that is no encoded colour follows each real one, and the loader has to step over it.
  static void storeColors(const QList<QColor>& colors, bool withJunk = false) {
    QVariantList list;
    for (const QColor& color : colors) {
      list.append(foundation::encodeColor(color));
      if (withJunk) list.append(QByteArray("not a colour"));
    }
    PlistManager::shared().defaults().set(list, "customColors");
  }
  // The red part tells the colours apart: number 3 has red 30. It must stay within 255, so count
  // may be 26 at the most.
  static QList<QColor> numbered(int count) {
    QList<QColor> colors;
    for (int i = 0; i < count; ++i) colors.append(QColor(10 * i, 100, 200));
    return colors;
  }
};

TEST_F(ColorRowTest, showsTheFirstFifteenCustomColoursInThreeRowsOfFiveAndSkipsWhatIsNoColour) {
  struct Case {
    int stored;
    int shown;
  };
  // Nothing stored, a palette partly filled, one exactly full, and two colours more than the 15
  // boxes.
  for (const Case c : {Case{0, 0}, Case{4, 4}, Case{15, 15}, Case{17, 15}}) {
    storeColors(numbered(c.stored), true);
    ColorRow row;
    // All 17 colours stay in the row although the palette shows 15, so the two without a box are
    // not lost.
    EXPECT_EQ(row.currentColors(), numbered(c.stored)) << c.stored;
    const JXColorButton::Palette palette = row.color->colors();
    ASSERT_EQ(palette.size(), 3);
    for (int r = 0; r < 3; ++r) {
      ASSERT_EQ(palette[r].size(), 5);
      for (int k = 0; k < 5; ++k) {
        // Boxes are counted row by row: row 2, place 4 is box 14, the last. With four colours
        // stored, box 4 at the end of the first row is already transparent.
        const int index = 5 * r + k;
        EXPECT_EQ(palette[r][k], index < c.shown ? numbered(c.stored)[index] : QColor(Qt::transparent))
            << c.stored << " box " << index;
      }
    }
  }
  EXPECT_EQ(ColorRow().color->defaultColorTitle(), QStringLiteral("╳"));
  EXPECT_EQ(ColorRow().color->customColorTitle(), QStringLiteral("Custom"));
}

TEST_F(ColorRowTest, eachKindOfChoiceGivesItsOwnColourAndMarksOnlyACustomOneForSaving) {
  ColorRow row;
  int chosen = 0;
  row.onColorChosen = [&] { ++chosen; };
  const QColor calendar(0x1B, 0xAD, 0xF8), picked(200, 40, 40);
  row.setCalendarColor(calendar);
  EXPECT_EQ(row.colorLamp->color(), calendar);
  EXPECT_EQ(row.color->defaultColor(), calendar);

  // No own colour means that the row falls back to the calendar's, which the lamp then shows.
  struct Case {
    QColor color;
    Type type;
    std::optional<QColor> own;
    bool save;
  };
  // The last case is an empty box of the grid: its transparent colour counts as no colour,
  // although the kind of choice is the same as in the first case.
  for (const Case& c : {Case{picked, Type::colorGridSelection, picked, false},
                        Case{picked, Type::customColorSelection, picked, true},
                        Case{picked, Type::defaultColorSelection, std::nullopt, false},
                        Case{QColor(Qt::transparent), Type::colorGridSelection, std::nullopt, false}}) {
    // The button gets a colour first, so that finding it transparent afterwards shows that the
    // handler cleared it.
    row.color->setColor(picked);
    row.colorButton(row.color, c.color, c.type);
    EXPECT_EQ(row.currentColor(), c.own) << int(c.type);
    EXPECT_EQ(row.saveCurrentColor(), c.save) << int(c.type);
    EXPECT_EQ(row.colorLamp->color(), c.own.value_or(calendar));
    EXPECT_EQ(row.color->color(), QColor(Qt::transparent)) << "the button never keeps the choice";
  }
  // The callback ran for all four choices, also for the two that lead back to the calendar's
  // colour.
  EXPECT_EQ(chosen, 4);
}

TEST_F(ColorRowTest, aRearrangedPaletteStoresEveryColourItShowsAlsoAfterAnEmptyBox) {
  const QList<QColor> three = numbered(3);
  storeColors(three);
  ColorRow row;
  // The first colour dragged onto an empty box: the palette now starts with an empty box.
  ASSERT_TRUE(row.color->colorGridMoveColor(three[0], QColor(Qt::transparent)));
  // The move left a gap in box 0, and a reader that stopped at the first empty box would find no
  // colours at all.
  ASSERT_EQ(row.color->colors()[0][0], QColor(Qt::transparent));
  // Nothing is saved by hand between the move and this load, so the move itself must have stored
  // the palette.
  const QList<QColor> stored = panels::loadCustomColors();
  EXPECT_EQ(stored, panels::colorsFromPalette(row.color->colors()));
  EXPECT_EQ(stored.size(), 3);
  EXPECT_TRUE(stored.contains(three[0]) && stored.contains(three[1]) && stored.contains(three[2]));
  EXPECT_EQ(stored[0], three[1]) << "in the order the palette shows them";
}

TEST_F(ColorRowTest, rendersLightAndDark) {
  renderBoth(
      "colorrow",
      [] {
        auto row = std::make_unique<ColorRow>();
        row->resize(320, 32);
        row->setCalendarColor(QColor(0xCC, 0, 0));
        // Asked inside the factory and not once outside it, so that the colours follow the theme
        // in force when the row is built.
        const bool dark = ThemeManager::shared().isDarkest();
        row->setColor(dark ? darkBackgroundColor() : QColor(Qt::white));
        row->setLabelColor(dark ? QColor(Qt::white) : QColor(Qt::darkGray));
        return row;
      },
      [](const ColorRow& row, const QImage& image, bool) {
        // The lamp shows the calendar's colour, and the label its text.
        const QPointF lamp = row.colorLamp->geometry().center();
        // The row has no own colour here, so the lamp falls back to the red calendar colour set
        // above.
        EXPECT_TRUE(testsupport::isReddish(testsupport::pixelAt(image, lamp.x(), lamp.y())));
        EXPECT_GT(inkOf(row, *row.colorLabel, image, {1, 1}), 30);
      });
}

}  // namespace
