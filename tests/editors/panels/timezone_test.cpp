/*
 * Checks the time zone panel from its list of names to the answer it hands its delegate. Zones are
 * shown under reversed display names, which have to convert back to their identifiers because the
 * chosen entry is answered as a zone. The fixture opens a loaded panel on a given zone and records
 * the answers, and the tests then type, choose or click as a user would.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editors/panels/timezoneviewcontroller.h"
#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::TimeZoneViewControllerMac;

struct Answers : panels::TimeZoneViewDelegate {
  // An empty optional is recorded as an entry of its own, so a cancel can be told from no answer
  // at all.
  void timeZoneViewDidFinish(std::optional<QTimeZone> zone) override { answers.append({zone}); }
  QList<std::optional<QTimeZone>> answers;
};

class TimeZonePanelTest : public panelstest::PanelTest {
 protected:
  // The delegate and the zone are set before viewDidLoad, which has to find the current zone to
  // select its entry.
  std::unique_ptr<TimeZoneViewControllerMac> open(const QByteArray& zone) {
    auto panel = std::make_unique<TimeZoneViewControllerMac>();
    panel->delegate = &answers;
    panel->currentTimeZone = QTimeZone(zone);
    panel->viewDidLoad();
    return panel;
  }
  void type(TimeZoneViewControllerMac& panel, const QString& text) {
    panel.popUpButton->lineEdit()->clear();
    // The keys arrive one by one, so the panel also sees each unfinished text on the way to the
    // whole name.
    QTest::keyClicks(panel.popUpButton->lineEdit(), text);
  }
  Answers answers;
};

TEST(TimeZoneNamesTest, displayNamesPutTheCityFirstAndReadBack) {
  for (auto [id, name] : {std::pair{"America/New_York", "New York / America"},
                          {"America/Argentina/Buenos_Aires", "Buenos Aires / Argentina / America"},
                          {"UTC", "UTC"},
                          {"Europe/Isle_of_Man", "Isle of Man / Europe"}}) {
    // The parts of the identifier are reversed and underscores become blanks:
    // America/Argentina/Buenos_Aires reads "Buenos Aires / Argentina / America". A name without a
    // slash stays as it is.
    EXPECT_EQ(panels::displayName(id), name);
    EXPECT_EQ(panels::identifierFromDisplayName(name), id);
  }
}

TEST_F(TimeZonePanelTest, listsEveryZoneSortedByCodeAndSelectsTheCurrentOne) {
  auto panel = open("Asia/Tokyo");
  QStringList listed;
  for (int i = 0; i < panel->popUpButton->count(); ++i) listed << panel->popUpButton->itemText(i);
  QStringList expected;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) expected << panels::displayName(id);
  // QString's own comparison goes by code unit and not by locale, and the panel has to sort the
  // same way.
  std::sort(expected.begin(), expected.end());
  expected.removeDuplicates();
  EXPECT_EQ(listed, expected);
  // Without this bound two empty lists would pass as equal.
  EXPECT_GT(listed.size(), 300);
  EXPECT_EQ(panel->popUpButton->currentText(), "Tokyo / Asia");
  EXPECT_EQ(panel->timeZone->text(), "Japan Time");
}

TEST_F(TimeZonePanelTest, typingShowsTheNameOfAWholeDisplayNameOnly) {
  auto panel = open("Europe/Berlin");
  type(*panel, "Paris / Europe");
  EXPECT_EQ(panel->timeZone->text(), "Central European Time");
  type(*panel, "Paris");
  EXPECT_EQ(panel->timeZone->text(), "");
  // Typed text is never taken.
  panel->okButton->click();
  EXPECT_TRUE(answers.answers.isEmpty());
}

TEST_F(TimeZonePanelTest, choosingAnEntryAnswersItsZoneAndCancelAnswersNone) {
  auto panel = open("Europe/Berlin");
  panel->popUpButton->setCurrentIndex(panel->popUpButton->findText("Isle of Man / Europe"));
  EXPECT_EQ(panel->timeZone->text(), "Greenwich Mean Time");
  panel->okButton->click();
  // The panel still answers after OK, so one panel yields both entries, in click order.
  panel->cancelButton->click();
  ASSERT_EQ(answers.answers.size(), 2);
  EXPECT_EQ(answers.answers[0], QTimeZone("Europe/Isle_of_Man"));
  EXPECT_FALSE(answers.answers[1].has_value());
}

TEST_F(TimeZonePanelTest, renders) {
  renderBoth(
      "time-zone", [&] { return open("America/New_York"); },
      [](const TimeZoneViewControllerMac& panel, const QImage& image, bool) {
        // The pop-up shows the zone's name, the label under it the zone's long name.
        const QWidget& popUp = *panel.popUpButton;
        EXPECT_GT(inkOf(panel, popUp, image, {3, popUp.height() / 2.0}), 30);
        EXPECT_GT(inkOf(panel, *panel.timeZone, image, {1, 1}), 30);
      });
}

}  // namespace
