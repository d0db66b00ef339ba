#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/foundation/date.h"

namespace search {

using foundation::Date;

// Content types of the items the program offers to the desktop's search.
inline constexpr const char* kContentTypeCalendarEvent = "public.calendar-event";
inline constexpr const char* kContentTypeToDoItem = "public.to-do-item";

struct AttributeSet {
  QString contentType;
  QString title;
  QStringList keywords;
  std::optional<bool> allDay;
  std::optional<Date> startDate;
  std::optional<Date> endDate;
  std::optional<Date> dueDate;
  QString namedLocation;
  std::optional<double> latitude;
  std::optional<double> longitude;
  bool supportsNavigation = false;
  bool operator==(const AttributeSet&) const = default;
};

struct SearchableItem {
  QString uniqueIdentifier;
  QString domainIdentifier;
  AttributeSet attributeSet;
  std::optional<Date> expirationDate;  // gone from the index from this moment on
  bool operator==(const SearchableItem&) const = default;
};

// The program's index of searchable items, one file under $XDG_DATA_HOME/quenby/,
// read by the desktop's search providers and by the preview program. The file is
// written atomically after every change and read again when another process changed it.
// Every member is safe from any thread.
class SearchableIndex {
 public:
  using Completion = std::function<void(std::optional<QString> error)>;

  // What one search may ask: a desktop sends a few words, so the rest of a longer call (more
  // words, longer words) is ignored.
  static constexpr int kMaximumTerms = 32;
  static constexpr int kMaximumTermLength = 256;
  // What the index keeps of an item's title, place and each keyword, and so what a search reads
  // and a result shows: the store reads a title of a megabyte, and the desktop waits on the
  // main thread for every answer.
  static constexpr qsizetype kSearchedLength = 16 * 1024;

  static bool isIndexingAvailable() { return true; }
  static SearchableIndex& defaultSearchableIndex();
  explicit SearchableIndex(QString file);

  // Completions, when given, run on a background thread.
  void indexSearchableItems(const QList<SearchableItem>& items, Completion completion = {});
  void deleteSearchableItems(const QStringList& identifiers, Completion completion = {});
  void deleteAllSearchableItems(Completion completion = {});
  // All items at once become `items`: a reader meanwhile finds the old contents whole, then the
  // new ones, never an empty or half-written index. Posts `didReplaceNotification` when done.
  void replaceAllSearchableItems(const QList<SearchableItem>& items, Completion completion = {});
  static constexpr const char* didReplaceNotification = "SearchableIndexDidReplaceItems";

  // The items that have not expired, in the order they were indexed, each field of text cut
  // to kSearchedLength characters.
  QList<SearchableItem> items() const;
  std::optional<SearchableItem> item(const QString& uniqueIdentifier) const;
  // Items whose title, location or keywords hold every word of the text, ignoring case
  // and accents; dated items first, soonest first, then the rest by title. Only the first
  // kMaximumTerms words count, each up to kMaximumTermLength characters.
  QList<SearchableItem> query(const QString& text, int limit = -1) const;
  // The words a search asks for, as query() reads them from a text: lower case, no accents.
  static QStringList searchWords(QStringView text);

 private:
  struct Stamp {
    qint64 mtimeNs = -1;
    qint64 size = -1;
    quint64 inode = 0;  // every atomic write makes a new file
    bool operator==(const Stamp&) const = default;
  };
  Stamp stampOnDiskLocked() const;
  void refreshLocked() const;
  void dropExpiredLocked() const;
  std::optional<QString> writeLocked();
  static void complete(Completion completion, std::optional<QString> error);

  const QString file_;
  mutable QMutex mutex_;
  mutable QList<SearchableItem> items_;
  mutable Stamp stamp_;  // of the file as last read or written
  // An item's searched text, folded once for as long as it stays what it was folded from.
  struct Folded {
    QString title, location;
    QStringList keywords;
    QString text;
    quint64 query = 0;  // the last query that used it
  };
  mutable QHash<QString, Folded> folded_;
  mutable quint64 queries_ = 0;
};

}  // namespace search
