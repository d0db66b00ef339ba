#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/contacts/contactstore.h"
#include "platform/maps/mapitem.h"
#include "platform/maps/mapservice.h"

class QLabel;
class QProgressBar;
class QTableWidget;

namespace panels {

class LocationsTableViewDelegate {
 public:
  virtual ~LocationsTableViewDelegate() = default;
  // The chosen place and its row's address text (empty when the row shows none).
  virtual void locationsTableViewDidSelect(const maps::MapItem& item,
                                           const std::optional<QString>& address) = 0;
};

// A row: the place's name over its address.
class TableCellViewLocationResult : public QWidget {
  Q_OBJECT

 public:
  explicit TableCellViewLocationResult(QWidget* parent = nullptr);
  QLabel* title;
  QLabel* location;
};

// The drop-down of place suggestions under a location field: the user's contacts whose
// address matches the text, then the map service's places, nearest first.
class LocationsTableView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 44;

  explicit LocationsTableView(maps::MapService& service, QWidget* parent = nullptr);
  ~LocationsTableView() override;

  LocationsTableViewDelegate* customdelegate = nullptr;
  QTableWidget* tableView;
  QProgressBar* spinner;
  QList<maps::MapItem> mapItems;
  std::optional<QList<contacts::Contact>> contacts;  // present once access is granted
  bool isSearching = false;
  bool ignoreSelect = false;

  // Searches for a typed text; an empty text empties the list.
  void search(const QString& text, const maps::Region& region);
  // Return in the owner's field: reports the highlighted row.
  void confirmSelection();
  // An arrow key in the owner's field (Qt::Key_Up, Qt::Key_Down): moves the highlight.
  void moveSelection(int key);

  // The text of a row's second line.
  static QString addressText(const maps::MapItem& item);
  // The contact rows for a text, in the contacts' order.
  static QList<maps::MapItem> contactRows(const QList<contacts::Contact>& contacts, const QString& text);

  void setVisible(bool visible) override;

 Q_SIGNALS:
  // The contacts arrived from the background load.
  void contactsLoaded();

 private:
  void loadContacts();
  void searchDidFinish(const std::expected<QList<maps::MapItem>, maps::Error>& answer, const QString& text);
  void reload();
  void reportSelection();
  void updateVisibility();
  void cancelSearch();

  maps::MapService& service_;
  std::unique_ptr<contacts::ContactStore> contactStore_;
  std::optional<maps::MapService::Ticket> localSearch_;
  quint64 searchGeneration_ = 0;
};

}  // namespace panels
