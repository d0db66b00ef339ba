/*
 * Turns a typed text into rows of places and tells the owner which row was chosen. search() asks
 * the map service, searchDidFinish() joins its answer with matching contacts in mapItems, and
 * reload() draws a table row per entry, so a row number is also an index into mapItems. Contacts
 * are read in the background and appended on the main thread, so early searches may run without
 * them. A choice reaches the delegate through the table's selection signal; code that changes the
 * selection without meaning a choice sets ignoreSelect around it.
 */
#include "editors/panels/locationstableview.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include "editors/panels/mapservices.h"
#include "editors/panels/panellook.h"
#include "model/plistmanager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

namespace panels {
namespace {

const QString kPerson = QString::fromUtf8("\U0001F464 ");
const QString kOrganisation = QString::fromUtf8("\U0001F465 ");

bool containsText(const QString& field, const QString& text) {
  return field.contains(text, Qt::CaseInsensitive);
}

// The name goes into the placemark too, because reload() takes a row's title from there. No
// coordinate is set: contact rows stay out of the distance sort, which covers the service's places
// alone.
maps::MapItem contactRow(const QString& name, const contacts::PostalAddress& address) {
  maps::Placemark placemark;
  placemark.name = name;
  placemark.postalAddress =
      maps::PostalAddress{address.street, address.city, address.state, address.postalCode, address.country};
  return maps::MapItem{name, placemark};
}

}  // namespace

TableCellViewLocationResult::TableCellViewLocationResult(QWidget* parent)
    : QWidget(parent), title(ui::plainLabel({}, this)), location(ui::plainLabel({}, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(1);
  QFont titleFont = title->font();
  titleFont.setPixelSize(13);
  title->setFont(titleFont);
  QFont locationFont = location->font();
  locationFont.setPixelSize(11);
  location->setFont(locationFont);
  location->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(title);
  layout->addWidget(location);
}

LocationsTableView::LocationsTableView(maps::MapService& service, QWidget* parent)
    : QWidget(parent), tableView(new QTableWidget(this)), spinner(new QProgressBar(this)), service_(service) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(spinner);
  layout->addWidget(tableView);
  tableView->setColumnCount(1);
  tableView->horizontalHeader()->hide();
  tableView->horizontalHeader()->setStretchLastSection(true);
  tableView->verticalHeader()->hide();
  tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
  tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableView->setSelectionMode(QAbstractItemView::SingleSelection);
  tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableView->setShowGrid(false);
  // Equal bounds put a Qt progress bar into its busy state, with no percentage.
  spinner->setRange(0, 0);
  spinner->setFixedHeight(3);
  spinner->setTextVisible(false);
  connect(tableView, &QTableWidget::itemSelectionChanged, this, [this] { reportSelection(); });

  // The qualified call hides the widget without running the override's updateVisibility().
  QWidget::setVisible(false);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 128));
  shadow->setOffset(0, 5);
  shadow->setBlurRadius(6);
  setGraphicsEffect(shadow);
  applyPopoverLook(*this);
  spinner->hide();

  contactStore_ = std::make_unique<contacts::ContactStore>(
      contacts::ContactStore::folder(PlistManager::shared().defaults()));
  // Access is checked here, not requested. The empty list must exist before loadContacts(), which
  // delivers only into a present one; without access the store is dropped, which
  // updateVisibility() reads as no contacts.
  if (contactStore_->authorizationStatus() == contacts::AuthorizationStatus::Authorized) {
    contacts = QList<contacts::Contact>{};
    loadContacts();
  } else {
    contactStore_.reset();
  }
}

// The search callback holds a bare this, so a pending request is withdrawn first. The service must
// outlive the view.
LocationsTableView::~LocationsTableView() { cancelSearch(); }

// The worker uses its own copy of the store and leaves the view alone; the QPointer is tested back
// on the main thread, so a view destroyed meanwhile is skipped. If no contact has a postal
// address, contactsLoaded() is not emitted.
void LocationsTableView::loadContacts() {
  QPointer<LocationsTableView> self(this);
  foundation::dispatch::globalAsync([self, store = *contactStore_] {
    auto all = store.enumerateContacts();
    if (!all) {
      qWarning("contacts: %s", qPrintable(all.error()));
      return;
    }
    QList<contacts::Contact> kept;
    for (contacts::Contact& contact : *all)
      if (!contact.postalAddresses.isEmpty()) kept << std::move(contact);
    if (kept.isEmpty()) return;
    foundation::dispatch::mainAsync([self, kept = std::move(kept)] {
      if (!self || !self->contacts) return;
      self->contacts->append(kept);
      Q_EMIT self->contactsLoaded();
    });
  });
}

// A match on the person's name, or else on the organisation's, lists all addresses of the contact;
// otherwise just the addresses that match themselves. With homes in Rome and Oslo, typing the
// family name gives two rows, typing "oslo" one.
QList<maps::MapItem> LocationsTableView::contactRows(const QList<contacts::Contact>& contacts,
                                                     const QString& text) {
  QList<maps::MapItem> rows;
  const QString q = text.toLower();
  for (const contacts::Contact& contact : contacts) {
    if (contact.postalAddresses.isEmpty()) continue;
    const QString person = kPerson + contact.givenName + " " + contact.familyName;
    if (contact.givenName.toLower().contains(q) || contact.familyName.toLower().contains(q)) {
      for (const auto& address : contact.postalAddresses) rows << contactRow(person, address);
    } else if (contact.organizationName.toLower().contains(q)) {
      for (const auto& address : contact.postalAddresses)
        rows << contactRow(kOrganisation + contact.organizationName, address);
    } else {
      for (const auto& address : contact.postalAddresses)
        if (containsText(address.street, text) || containsText(address.city, text) ||
            containsText(address.country, text) || containsText(address.postalCode, text))
          rows << contactRow(person, address);
    }
  }
  return rows;
}

QString LocationsTableView::addressText(const maps::MapItem& item) {
  return maps::addressText(item.placemark);
}

void LocationsTableView::search(const QString& text, const maps::Region& region) {
  // Only the newest text may fill the list: the older search is cancelled, and an answer
  // that still arrives for it is dropped by its generation. An emptied field too must not
  // be filled again by the search for what it held.
  cancelSearch();
  if (text.isEmpty()) {
    mapItems.clear();
    reload();
    return;
  }
  spinner->show();
  // Read after cancelSearch() has raised the counter, so it names this search; any later cancel
  // makes the callback's comparison fail.
  const quint64 generation = searchGeneration_;
  isSearching = true;
  localSearch_ = service_.search(text, region, [this, generation, text](auto answer) {
    if (generation != searchGeneration_) return;
    localSearch_.reset();
    searchDidFinish(answer, text);
  });
}

void LocationsTableView::cancelSearch() {
  if (localSearch_) service_.cancel(*localSearch_);
  localSearch_.reset();
  // A cancelled search never answers, so nothing else would end the searching state.
  ++searchGeneration_;
  isSearching = false;
  spinner->hide();
}

// A failed or empty answer still shows the contact rows, so the list works without the map
// service.
void LocationsTableView::searchDidFinish(const std::expected<QList<maps::MapItem>, maps::Error>& answer,
                                         const QString& text) {
  mapItems.clear();
  if (contacts) mapItems = contactRows(*contacts, text);
  if (answer && !answer->isEmpty()) {
    QList<maps::MapItem> places = *answer;
    const maps::Coordinate here = Surroundings::shared().currentLocation();
    // Distances mean something only from a valid position; without one the service's order stays.
    // The stable sort also keeps that order for equally distant places.
    if (maps::isValid(here) && places.size() >= 2)
      std::stable_sort(places.begin(), places.end(), [&](const maps::MapItem& a, const maps::MapItem& b) {
        return maps::distance(here, a.placemark.coordinate) < maps::distance(here, b.placemark.coordinate);
      });
    mapItems.append(places);
  }
  spinner->hide();
  reload();
  isSearching = false;
}

void LocationsTableView::reload() {
  ignoreSelect = true;  // rebuilding the rows is no choice of the user's
  tableView->clearSelection();
  tableView->setRowCount(int(mapItems.size()));
  for (int row = 0; row < mapItems.size(); ++row) {
    auto* cell = new TableCellViewLocationResult;
    cell->title->setText(ui::oneLine(mapItems[row].placemark.name));
    cell->location->setText(ui::oneLine(addressText(mapItems[row])));
    tableView->setCellWidget(row, 0, cell);
  }
  ignoreSelect = false;
}

// Reselecting a row that is already selected emits nothing, so the selection is cleared silently
// first and selectRow() then reaches reportSelection(). The selection is tested as well as the
// row, since a current row can remain after clearing.
void LocationsTableView::confirmSelection() {
  const int row = tableView->currentRow();
  if (row < 0 || !tableView->selectionModel()->hasSelection()) return;
  ignoreSelect = true;
  tableView->clearSelection();
  ignoreSelect = false;
  tableView->selectRow(row);
}

// Moves without reporting, so the owner hears of a row only on a click or confirmSelection(). The
// ends wrap: with three rows, Down from row 2 goes to 0, and Up from row 0 or from no selection
// goes to 2.
void LocationsTableView::moveSelection(int key) {
  if (isSearching || (key != Qt::Key_Up && key != Qt::Key_Down) || mapItems.isEmpty()) return;
  const int count = int(mapItems.size());
  const bool hasSelection = tableView->selectionModel()->hasSelection();
  const int selected = hasSelection ? tableView->currentRow() : -1;
  int next;
  if (key == Qt::Key_Down)
    next = selected < 0 || selected == count - 1 ? 0 : selected + 1;
  else
    next = selected <= 0 ? count - 1 : selected - 1;
  ignoreSelect = true;
  tableView->selectRow(next);
  ignoreSelect = false;
  tableView->scrollToItem(tableView->item(next, 0));
}

// The signal also comes when a selection is cleared, which is no choice, hence the test for a
// remaining one.
void LocationsTableView::reportSelection() {
  if (ignoreSelect) return;
  if (!tableView->selectionModel()->hasSelection()) return;
  const int row = tableView->currentRow();
  if (row < 0 || row >= mapItems.size() || !customdelegate) return;
  customdelegate->locationsTableViewDidSelect(mapItems[row], addressText(mapItems[row]));
}

void LocationsTableView::setVisible(bool visible) {
  QWidget::setVisible(visible);
  updateVisibility();
}

// Hiding ends the running search. Showing is undone when there is neither a network nor a contact
// store, as nothing could fill the list; the base call avoids re-entering setVisible().
void LocationsTableView::updateVisibility() {
  if (isHidden()) {
    cancelSearch();
    return;
  }
  if (!Surroundings::shared().isConnectedToNetwork() && !contactStore_) QWidget::setVisible(false);
}

}  // namespace panels
