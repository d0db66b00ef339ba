/*
 * Drives the location suggestion list against a local map server and an address book written to a
 * temporary home. The fixture swaps the shared surroundings for closures over its own fields, so a
 * test moves the position or goes offline by assigning to them. A test writes any contacts first,
 * builds the view, searches and spins the event loop until the search ends. It then reads the
 * resulting items, the row widgets, or what the delegate recorded.
 */
#include "editors/panels/locationstableview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

#include "editors/panels/mapservices.h"
#include "platform/foundation/dispatch.h"
#include "tests/editors/panels/mapstandin.h"
#include "tests/editors/panels/panelfixture.h"

namespace {

using panels::LocationsTableView;

// Keeps the reports in order, so a test can check both how many came and what they held. An absent
// address is stored as a marker text, which tells it apart from an empty one.
struct Choices : panels::LocationsTableViewDelegate {
  void locationsTableViewDidSelect(const maps::MapItem& item,
                                   const std::optional<QString>& address) override {
    chosen << std::pair{item, address.value_or("<none>")};
  }
  QList<std::pair<maps::MapItem, QString>> chosen;
};

class LocationsTest : public panelstest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    saved = panels::Surroundings::shared();
    // Both closures read the fields when called, so a test may assign a new position or go offline
    // even after the view exists.
    panels::Surroundings::shared() = {[this] { return here; }, [this] { return online; }};
  }
  void TearDown() override {
    // The closures hold this fixture's address, so they must be gone from the shared object before
    // the fixture is destroyed.
    panels::Surroundings::shared() = saved;
    PanelTest::TearDown();
  }
  // Each card covers a different case: a person with two addresses, an organisation whose ORG
  // differs from its FN, a person whose addresses lie in different cities, and a card with no
  // address.
  void writeContacts() {
    const QString book = xdg.dataHome() + "/quenby/contacts/personal";
    // Opening a QFile does not create missing folders, so the path has to exist first. The file is
    // flushed and closed when it goes out of scope, before a view is built.
    QDir().mkpath(book);
    QFile file(book + "/people.vcf");
    file.open(QIODevice::WriteOnly);
    file.write(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Margaret Hamilton\nN:Hamilton;Margaret;;;\n"
        "ADR;TYPE=home:;;1 Apollo Way;Boston;MA;02101;USA\nADR;TYPE=work:;;2 Draper "
        "Lab;Cambridge;MA;02139;USA\n"
        "END:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:Acme\nORG:Acme Works\nADR:;;5 Road Runner "
        "Rd;Phoenix;AZ;85001;USA\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:Linus\nN:Nobody;Linus;;;\nADR:;;9 Elm St;Springfield;Texas;11111;USA\n"
        "ADR:;;4 Main St;Hamburg;;20095;Germany\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:4.0\nFN:No Address\nN:Address;Nobody;;;\nEND:VCARD\n");
  }
  std::unique_ptr<LocationsTableView> list() {
    auto view = std::make_unique<LocationsTableView>(*maps.service);
    view->customdelegate = &choices;
    view->resize(320, 200);
    // Runs the main-queue work left by building the view, so that its contacts can be examined as
    // soon as this returns.
    foundation::dispatch::runMainUntilIdle();
    return view;
  }
  void searchAndWait(LocationsTableView& view, const QString& text) {
    view.search(text, maps::regionAround(here, 500, 500));
    // Keeps the event loop running while it polls, which the network replies need. A direct check
    // here would see the search still running.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isSearching, 10000);
  }
  static QStringList names(const LocationsTableView& view) {
    QStringList result;
    for (const auto& item : view.mapItems) result << item.name;
    return result;
  }

  panels::Surroundings saved;
  // Stays invalid until a test assigns a position, which stands for a user whose place is not
  // known.
  maps::Coordinate here = maps::kInvalidCoordinate;
  bool online = true;
  panelstest::MapStandIn maps{xdg.home() + "/cache"};
  Choices choices;
};

TEST_F(LocationsTest, contactsComeFirstByNameOrganisationOrAddressFields) {
  writeContacts();
  auto view = list();
  ASSERT_TRUE(view->contacts.has_value());
  EXPECT_EQ(view->contacts->size(), 3);  // the card without an address is not kept
  const QString person = QString::fromUtf8("\U0001F464 "), group = QString::fromUtf8("\U0001F465 ");
  // The search ignores case and gives one row per matching address, so Margaret's two addresses
  // make two rows. The last row is the place the server names after the query.
  searchAndWait(*view, "MAR");
  EXPECT_EQ(names(*view), (QStringList{person + "Margaret Hamilton", person + "Margaret Hamilton", "MAR"}));
  // The row shows the ORG text, "Acme Works", and not the card's FN, "Acme".
  searchAndWait(*view, "acme");
  EXPECT_EQ(names(*view).first(), group + "Acme Works");
  searchAndWait(*view, "hamburg");  // by city: only that address
  EXPECT_EQ(names(*view), (QStringList{person + "Linus Nobody", "hamburg"}));
  EXPECT_EQ(view->mapItems[0].placemark.postalAddress->street, "4 Main St");
  searchAndWait(*view, "texas");  // the state is not searched
  EXPECT_EQ(names(*view), QStringList{"texas"});
}

TEST_F(LocationsTest, aContactRowKeepsItsAddressAndReportsIt) {
  writeContacts();
  auto view = list();
  searchAndWait(*view, "phoenix");
  // Contacts come before places, so row 0 is the Phoenix contact.
  auto* cell = qobject_cast<panels::TableCellViewLocationResult*>(view->tableView->cellWidget(0, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->location->text(), "5 Road Runner Rd, 85001 Phoenix, AZ, USA");
  view->tableView->selectRow(0);
  ASSERT_EQ(choices.chosen.size(), 1);
  EXPECT_EQ(choices.chosen[0].second, "5 Road Runner Rd, 85001 Phoenix, AZ, USA");
  // A contact brings only a written address. Its item has no valid coordinate, so the receiver
  // must work from the address text.
  EXPECT_FALSE(maps::isValid(choices.chosen[0].first.placemark.coordinate));
}

TEST_F(LocationsTest, placesAreNearestFirstOnlyWithAPosition) {
  auto view = list();
  searchAndWait(*view, "cafe");
  // With no position the server's own order is kept, and that order is deliberately not by
  // distance.
  EXPECT_EQ(names(*view), (QStringList{"Far Cafe", "Near Cafe", "Mid Cafe"}));
  // All three places share this longitude, so latitude alone decides: Near is 0.001 degrees away,
  // Mid 0.03 and Far 0.08.
  here = {52.52, 13.405};
  searchAndWait(*view, "cafe");
  EXPECT_EQ(names(*view), (QStringList{"Near Cafe", "Mid Cafe", "Far Cafe"}));
  // Second lines: the service's lines, else the postal fields on one line.
  auto cell = [&](int row) {
    return qobject_cast<panels::TableCellViewLocationResult*>(view->tableView->cellWidget(row, 0));
  };
  EXPECT_EQ(cell(0)->location->text(), "Mitte, Berlin");
  EXPECT_EQ(cell(1)->location->text(), "Mittelweg, Berlin");
}

TEST_F(LocationsTest, arrowsMoveWithoutReportingAndReturnReports) {
  auto view = list();
  searchAndWait(*view, "cafe");
  view->moveSelection(Qt::Key_Down);
  EXPECT_EQ(view->tableView->currentRow(), 0);
  // Moving up from row 0 wraps round to the last of the three rows, and moving down from there
  // wraps back to row 0.
  view->moveSelection(Qt::Key_Up);
  EXPECT_EQ(view->tableView->currentRow(), 2);
  view->moveSelection(Qt::Key_Down);
  EXPECT_EQ(view->tableView->currentRow(), 0);
  // Three moves have changed the current row, yet nothing is reported until the selection is
  // confirmed.
  EXPECT_TRUE(choices.chosen.isEmpty());
  view->confirmSelection();
  ASSERT_EQ(choices.chosen.size(), 1);
  EXPECT_EQ(choices.chosen[0].first.name, "Far Cafe");
  view->tableView->clearSelection();
  view->moveSelection(Qt::Key_Up);
  EXPECT_EQ(view->tableView->currentRow(), 2);
  // While a search runs the arrows do nothing.
  view->search("none", {});
  view->moveSelection(Qt::Key_Down);
  EXPECT_EQ(view->tableView->currentRow(), 2);
}

TEST_F(LocationsTest, anOlderSearchNeverOverwritesANewerOne) {
  auto view = list();
  view->search("first", {});
  view->search("second", {});
  QTRY_VERIFY_WITH_TIMEOUT(!view->isSearching, 10000);
  // Gives a late reply to the first search time to arrive, since it could only do harm after the
  // second has finished.
  QTest::qWait(200);
  EXPECT_EQ(names(*view), QStringList{"second"});
  // An emptied field stays empty: the search for what it held is cancelled.
  view->search("third", {});
  view->search("", {});
  EXPECT_TRUE(view->mapItems.isEmpty());
  // An empty text ends the search within the call itself, so these checks need no waiting. The
  // later wait shows that no reply for "third" fills the list again.
  EXPECT_FALSE(view->isSearching);
  EXPECT_TRUE(view->spinner->isHidden());
  QTest::qWait(500);
  EXPECT_TRUE(view->mapItems.isEmpty());
}

// Being offline alone does not keep the list hidden: the second view is offline too, but has
// contacts to offer and therefore shows.
TEST_F(LocationsTest, offlineWithoutContactsTheListWillNotShow) {
  online = false;
  auto view = list();
  view->show();
  EXPECT_FALSE(view->isVisible());
  writeContacts();
  auto withContacts = list();
  withContacts->show();
  EXPECT_TRUE(withContacts->isVisible());
  // Hiding stops a running search, and the arrows work again afterwards.
  withContacts->search("cafe", {});
  withContacts->hide();
  EXPECT_FALSE(withContacts->isSearching);
  EXPECT_TRUE(withContacts->spinner->isHidden());
}

TEST_F(LocationsTest, renders) {
  writeContacts();
  here = {52.52, 13.405};
  for (Theme theme : {Theme::Light, Theme::Darkest}) {
    setTheme(theme);
    // Drawn on a window of its own, so its shadow shows.
    QWidget window;
    window.resize(340, 4 * LocationsTableView::kRowHeight + 30);
    window.setAutoFillBackground(true);
    auto view = list();
    view->setParent(&window);
    view->setGeometry(10, 6, 320, 4 * LocationsTableView::kRowHeight + 6);
    window.show();
    view->show();
    searchAndWait(*view, "mar");
    view->moveSelection(Qt::Key_Down);
    const QImage image = testsupport::renderAndSave(
        window, QUENBY_RENDER_DIR,
        theme == Theme::Light ? "location-suggestions-light" : "location-suggestions-dark");
    // The first row is selected, the second not, and its background follows the theme.
    const qreal right = view->geometry().right() - 20, row = LocationsTableView::kRowHeight;
    EXPECT_TRUE(testsupport::isBluish(testsupport::pixelAt(image, right, view->y() + row / 2)));
    const QColor second = testsupport::pixelAt(image, right, view->y() + row * 1.5);
    EXPECT_FALSE(testsupport::isBluish(second));
    EXPECT_EQ(second.lightness() > 128, theme == Theme::Light);
    // The unique_ptr owns the view, so it is taken from the window before either is destroyed.
    view->setParent(nullptr);
  }
}

}  // namespace
