/*
 * Checks when the pop-up button and the combo box switch between a quiet and a full form, which
 * title the button draws, and how TextFieldAlignY centres its line. The fixture shows a 160 by 24
 * point button with two items; tests send it pointer events directly, then query its state or
 * compare pictures. Such comparisons are pixel by pixel, so size and content must not change
 * between two renders that are expected to match.
 */
#include "controls/popupbutton.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

#include "tests/controls/render.h"

namespace {

void enter(QWidget* widget) {
  QEnterEvent event(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

// Columns of the render that hold any ink, as (first, last), in widget points.
std::pair<qreal, qreal> inkColumns(const QImage& image) {
  // -1 means no ink so far. The first inked column sets first once, while last moves on with each
  // later one; the break leaves a column at its first inked pixel.
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) != QColor(Qt::white)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  const qreal ratio = image.devicePixelRatio();
  // At ratio 2 a 160 point widget has pixel columns 0 to 319, so ink in the last one gives 319 / 2
  // = 159.5. A blank image gives -0.5 for both, not -1.
  return {first / ratio, last / ratio};
}

class PopUpButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    popup.addItems({"Home", "Work"});
    popup.resize(160, 24);
    popup.show();
  }
  PopUpButton popup;
};

}  // namespace

TEST_F(PopUpButtonTest, quietFormShowsTheCustomTitleWhateverIsSelected) {
  popup.setCustomTitle("Every Tuesday");
  popup.setCurrentIndex(1);
  EXPECT_EQ(popup.shownTitle(), "Every Tuesday");
  const QImage quiet = controlstest::renderAndSave(popup, "popup-quiet");
  const auto [first, last] = inkColumns(quiet);
  EXPECT_GT(first, 40) << "right-aligned";
  EXPECT_LE(last, 160 - 2);
  EXPECT_GT(last, 160 - 8);

  enter(&popup);
  EXPECT_TRUE(popup.isOver());
  const QImage full = controlstest::renderAndSave(popup, "popup-hovered");
  EXPECT_NE(full, quiet) << "the platform's full control under the pointer";
  leave(&popup);
  EXPECT_EQ(controlstest::renderAndSave(popup, "popup-quiet-again"), quiet);
}

TEST_F(PopUpButtonTest, quietFormWithNothingToShowIsEmptyAndLongTitlesAreCut) {
  popup.setCurrentIndex(-1);
  const auto [first, last] = inkColumns(controlstest::renderAndSave(popup, "popup-empty"));
  EXPECT_EQ(first, -1 / 2.0) << "no ink at all";
  EXPECT_EQ(last, -1 / 2.0);

  popup.setCustomTitle("A recurrence description far too long for the little space it is given here");
  popup.setTitleColor(Qt::darkRed);
  const QImage cut = controlstest::renderAndSave(popup, "popup-long-title");
  const auto [cutFirst, cutLast] = inkColumns(cut);
  EXPECT_LT(cutFirst, 10) << "the cut title fills the width";
  EXPECT_LE(cutLast, 160 - 2);
}

TEST_F(PopUpButtonTest, disabledPopUpStaysQuietWhileDisabledComboBoxDoesNot) {
  popup.setEnabled(false);
  const QImage quiet = controlstest::renderAndSave(popup, "popup-disabled");
  enter(&popup);
  EXPECT_EQ(controlstest::renderAndSave(popup, "popup-disabled-hovered"), quiet);

  ComboBox combo;
  combo.addItems({"Europe/Berlin", "America/New_York"});
  combo.resize(160, 24);
  combo.setEnabled(false);
  combo.show();
  EXPECT_FALSE(combo.lineEdit()->isVisible());
  const QImage comboQuiet = controlstest::renderAndSave(combo, "combobox-quiet");
  enter(&combo);
  EXPECT_TRUE(combo.showsFullForm());
  EXPECT_TRUE(combo.lineEdit()->isVisible());
  EXPECT_NE(controlstest::renderAndSave(combo, "combobox-hovered"), comboQuiet);
  leave(&combo);
  EXPECT_FALSE(combo.lineEdit()->isVisible());
}

TEST(TextFieldAlignY, centresTheLineOnThePlatformRectangle) {
  // The line keeps its own height: (40 - 16) / 2 = 12 points are left above it. In the second case
  // it is taller than the rectangle, and 10 + (10 - 16) / 2 = 7 lets it stick out 3 points above
  // and below.
  EXPECT_EQ(TextFieldAlignY::titleRect(QRectF(2, 0, 100, 40), 16), QRectF(2, 12, 100, 16));
  EXPECT_EQ(TextFieldAlignY::titleRect(QRectF(0, 10, 50, 10), 16), QRectF(0, 7, 50, 16));

  TextFieldAlignY label("Centred");
  label.resize(120, 60);
  const QImage image = controlstest::renderAndSave(label, "textfield-aligny");
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() < 128) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  ASSERT_GE(top, 0);
  // Both values are in image pixels: the image is 120 rows high, so the text's middle may lie up
  // to 6 rows, or 3 points, from row 60.
  EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 6);
}

TEST_F(PopUpButtonTest, theOpenListKeepsTheFullFormWhenThePointerLeaves) {
  enter(&popup);
  popup.showPopup();
  leave(&popup);
  EXPECT_TRUE(popup.showsFullForm());
  popup.hidePopup();
  EXPECT_FALSE(popup.showsFullForm());
}

// The pointer is still over the button when a choice closes the list, and no leave comes: the
// button shows its own title at once, not the item's.
TEST_F(PopUpButtonTest, aChoiceShowsTheButtonsOwnTitleAtOnce) {
  popup.addItem("Custom…");
  QObject::connect(&popup, &QComboBox::activated, &popup, [this](int index) {
    popup.setCustomTitle(index == 2 ? std::optional<QString>("Every 3 days") : std::nullopt);
  });
  enter(&popup);
  QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.rect().center());
  ASSERT_TRUE(popup.view()->isVisible());
  // The list starts at item 0, so two Downs reach index 2 and Return chooses it. Events are
  // processed after each key so that queued work is done before the next one.
  for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
    QTest::keyClick(popup.view(), Qt::Key(key));
    QApplication::processEvents();
  }
  ASSERT_EQ(popup.currentIndex(), 2);
  EXPECT_EQ(popup.shownTitle(), "Every 3 days");
  // Whichever form it is in, it draws that title: as if the item itself had it.
  const QImage shown = popup.grab().toImage();
  // Without the custom title the button falls back to the item's text, so the picture must differ.
  // Giving the item the same words must then bring the first picture back.
  popup.setCustomTitle(std::nullopt);
  EXPECT_NE(popup.grab().toImage(), shown) << "\"Custom…\" is not what it shows";
  popup.setItemText(2, "Every 3 days");
  EXPECT_EQ(popup.grab().toImage(), shown);
}
