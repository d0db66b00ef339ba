/*
 * Keeps searchable items in one JSON file with a copy in memory, and answers word searches from
 * that copy. Readers take mutex_, let refreshLocked() reload the file when its stamp differs from
 * the last one recorded, and drop expired items. Writers change items_ under the same lock and
 * save the whole list through writeLocked(), which records the new stamp. A search turns the asked
 * text into words, builds a WordMatcher from them and runs it over each item's folded text, which
 * is cached between queries. The functions ending in Locked expect the caller to hold mutex_.
 */
#include "platform/search/searchableindex.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/statefile.h"

namespace search {
namespace {

// Written into each saved file and compared by refreshLocked(); a file with another value, or one
// that does not parse, is moved aside instead of loaded.
constexpr auto kFormat = "quenby-search-index";
constexpr int kVersion = 1;

// An unset value leaves its key out, and readDate() turns an absent or non-numeric key back into
// an unset value, so a missing date stays distinct from 0. Coordinates use the same pair.
void insertDate(QJsonObject& json, const char* key, const std::optional<double>& value) {
  if (value) json.insert(key, *value);
}

std::optional<double> readDate(const QJsonObject& json, const char* key) {
  const QJsonValue value = json.value(key);
  return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QJsonObject toJson(const SearchableItem& item) {
  const AttributeSet& a = item.attributeSet;
  QJsonObject json{{"id", item.uniqueIdentifier},
                   {"contentType", a.contentType},
                   {"title", a.title},
                   {"keywords", QJsonArray::fromStringList(a.keywords)}};
  if (!item.domainIdentifier.isEmpty()) json.insert("domain", item.domainIdentifier);
  // Written when false too, because unset and false differ here; "navigation" below can be left
  // out when false, since itemFromJson() reads a missing key as false.
  if (a.allDay) json.insert("allDay", *a.allDay);
  insertDate(json, "start", a.startDate);
  insertDate(json, "end", a.endDate);
  insertDate(json, "due", a.dueDate);
  if (!a.namedLocation.isEmpty()) json.insert("location", a.namedLocation);
  insertDate(json, "latitude", a.latitude);
  insertDate(json, "longitude", a.longitude);
  if (a.supportsNavigation) json.insert("navigation", true);
  insertDate(json, "expires", item.expirationDate);
  return json;
}

// The identifier is the one required field: without it the result is empty and the caller counts
// the entry as skipped. Other missing fields come back empty or unset. The keys must match those
// in toJson().
std::optional<SearchableItem> itemFromJson(const QJsonObject& json) {
  SearchableItem item;
  item.uniqueIdentifier = json.value("id").toString();
  if (item.uniqueIdentifier.isEmpty()) return std::nullopt;
  item.domainIdentifier = json.value("domain").toString();
  AttributeSet& a = item.attributeSet;
  a.contentType = json.value("contentType").toString();
  a.title = json.value("title").toString();
  for (const QJsonValue& keyword : json.value("keywords").toArray()) a.keywords.append(keyword.toString());
  if (json.value("allDay").isBool()) a.allDay = json.value("allDay").toBool();
  a.startDate = readDate(json, "start");
  a.endDate = readDate(json, "end");
  a.dueDate = readDate(json, "due");
  a.namedLocation = json.value("location").toString();
  a.latitude = readDate(json, "latitude");
  a.longitude = readDate(json, "longitude");
  a.supportsNavigation = json.value("navigation").toBool();
  item.expirationDate = readDate(json, "expires");
  return item;
}

// Lower case without accents, so "cafe" finds "Café". One character at a time: the library's
// normalisation of a whole text costs the square of its length in accented letters.
QString folded(QStringView text) {
  // Remembers the stripped form of non-ASCII characters, one table per thread, so no lock is
  // needed.
  thread_local QHash<char32_t, QString> decomposed;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = text[i].unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      length = 2;
    }
    if (c < 0x80) {
      out.append(text[i]);
    } else {
      auto it = decomposed.constFind(c);
      if (it == decomposed.constEnd()) {
        QString kept;
        // Decomposition splits "é" into "e" and U+0301; the accent is a non-spacing mark and is
        // dropped, leaving "e". A ligature such as "ﬁ" becomes two letters, so the result can be
        // longer than the text.
        for (const QChar part : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD)) {
          if (part.category() != QChar::Mark_NonSpacing) kept.append(part);
        }
        // Bounds the table. Clearing has to come before the insert, or the iterator used below
        // would be invalid.
        if (decomposed.size() >= 4096) decomposed.clear();
        it = decomposed.insert(c, kept);
      }
      out.append(*it);
    }
    i += length;
  }
  return out.toCaseFolded();
}

QString searchedText(const SearchableItem& item) {
  const AttributeSet& a = item.attributeSet;
  // The line breaks keep a match from running across fields: words from searchWords() hold no
  // white space, so a title ending in "foo" followed by a place starting with "bar" does not match
  // "foobar".
  return a.title + '\n' + a.namedLocation + '\n' + a.keywords.join('\n');
}

// Cuts to 16384 UTF-16 units, or to 16383 when the last unit kept would be the first half of a
// surrogate pair.
QString searchedPart(const QString& field) {
  constexpr qsizetype kLength = SearchableIndex::kSearchedLength;
  if (field.size() <= kLength) return field;
  // Never half a character.
  return field.left(field[kLength - 1].isHighSurrogate() ? kLength - 1 : kLength);
}

// The item as the index keeps it.
SearchableItem kept(SearchableItem item) {
  AttributeSet& a = item.attributeSet;
  a.title = searchedPart(a.title);
  a.namedLocation = searchedPart(a.namedLocation);
  for (QString& keyword : a.keywords) keyword = searchedPart(keyword);
  return item;
}

// Whether a text holds every one of a few words, in one pass over the text whatever the words
// (a substring search per word costs the text's length times the word's on repetitive text).
class WordMatcher {
 public:
  // Builds an Aho-Corasick automaton: a tree of the words' characters with node 0 as root, then
  // flat edge arrays, then the fallbacks. With "she" and "he", the node for "she" falls back to
  // the node for "he" and takes over its bit, so the text "she" reports both words.
  explicit WordMatcher(const QStringList& words) {
    std::vector<std::vector<std::pair<char16_t, int>>> children(1);
    ends_.push_back(0);
    for (const QString& word : words) {
      int node = 0;
      for (const QChar c : word) {
        const auto it = std::find_if(children[node].begin(), children[node].end(),
                                     [c](const auto& edge) { return edge.first == c.unicode(); });
        if (it != children[node].end()) {
          node = it->second;
          continue;
        }
        // The edge names the node about to be added, whose number is the current size of children,
        // so it must be recorded before the node is appended.
        children[node].emplace_back(c.unicode(), int(children.size()));
        node = int(children.size());
        children.emplace_back();
        ends_.push_back(0);
      }
      // Repeated words end on the same node and share one bit, so "tea tea" raises wanted_ to 1,
      // not 2. A bit without a node of its own could not be seen by allIn().
      if (ends_[node] == 0) ends_[node] = quint64(1) << wanted_++;
    }
    for (const auto& edges : children) {
      first_.push_back(int(edges_.size()));
      edges_.insert(edges_.end(), edges.begin(), edges.end());
    }
    // One entry past the last node, so that child() can read first_[node + 1] for that node too.
    first_.push_back(int(edges_.size()));
    for (const auto& [c, next] : children[0]) startsWord_[c & 0xff] = true;
    // Breadth first, so that a node's fallback is finished before the node itself.
    fallback_.assign(children.size(), 0);
    std::vector<int> queue{0};
    // The queue grows inside the loop, so it is walked by index rather than by iterator.
    for (size_t i = 0; i < queue.size(); ++i) {
      const int node = queue[i];
      for (const auto& [c, next] : children[node]) {
        int target = 0;
        // Children of the root keep the root as fallback; looking c up from the root would find
        // the child itself and make it its own fallback.
        if (node != 0) {
          int fallback = fallback_[node];
          while ((target = child(fallback, c)) < 0 && fallback != 0) fallback = fallback_[fallback];
          if (target < 0) target = 0;
        }
        fallback_[next] = target;
        ends_[next] |= ends_[target];
        queue.push_back(next);
      }
    }
  }

  bool allIn(QStringView text) const {
    static_assert(SearchableIndex::kMaximumTerms < 64, "one bit a word");
    // Three distinct words give 7, the lowest three bits; the scan stops at the character that
    // supplies the last missing one.
    const quint64 all = (quint64(1) << wanted_) - 1;
    quint64 seen = 0;
    int node = 0;
    for (const QChar c : text) {
      // The table may let a wrong character through, as U+0461 shares its low byte with "a"
      // (0x61), but child() then compares the whole unit.
      if (node == 0 && !startsWord_[c.unicode() & 0xff]) continue;
      int next;
      while ((next = child(node, c.unicode())) < 0 && node != 0) node = fallback_[node];
      // A negative value here means that even the root has no edge for the character, so matching
      // starts over with the next one.
      node = next < 0 ? 0 : next;
      seen |= ends_[node];
      if (seen == all) return true;
    }
    return false;
  }

 private:
  int child(int node, char16_t c) const {
    for (int edge = first_[node]; edge < first_[node + 1]; ++edge)
      if (edges_[edge].first == c) return edges_[edge].second;
    return -1;
  }
  std::vector<std::pair<char16_t, int>> edges_;  // of node n: from first_[n] up to first_[n + 1]
  std::vector<int> first_;
  std::vector<int> fallback_;  // the node of the longest proper suffix that is also a prefix of a word
  std::vector<quint64> ends_;  // the words found on reaching a node
  std::array<bool, 256> startsWord_{};  // by a character's low byte, a quick "not at a word's start"
  int wanted_ = 0;
};

std::optional<Date> sortDate(const SearchableItem& item) {
  return item.attributeSet.startDate ? item.attributeSet.startDate : item.attributeSet.dueDate;
}

}  // namespace

SearchableIndex& SearchableIndex::defaultSearchableIndex() {
  // Built on the first call. The constructor does not touch the file; the first operation that
  // refreshes reads it.
  static SearchableIndex index(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               "/quenby/search-index.json");
  return index;
}

SearchableIndex::SearchableIndex(QString file) : file_(std::move(file)) {}

void SearchableIndex::indexSearchableItems(const QList<SearchableItem>& items, Completion completion) {
  QMutexLocker lock(&mutex_);
  // Takes in another process's changes first, since writeLocked() saves the whole list and would
  // otherwise overwrite them.
  refreshLocked();
  QHash<QString, qsizetype> positions;
  positions.reserve(items_.size() + items.size());
  for (qsizetype i = 0; i < items_.size(); ++i) positions.insert(items_[i].uniqueIdentifier, i);
  for (const SearchableItem& item : items) {
    // A known identifier keeps its place and gets the new contents. This also covers a repeat
    // within the batch, where the last one wins.
    const auto it = positions.constFind(item.uniqueIdentifier);
    if (it != positions.constEnd()) {
      items_[*it] = kept(item);
    } else {
      positions.insert(item.uniqueIdentifier, items_.size());
      items_.append(kept(item));
    }
  }
  complete(std::move(completion), writeLocked());
}

void SearchableIndex::deleteSearchableItems(const QStringList& identifiers, Completion completion) {
  QMutexLocker lock(&mutex_);
  refreshLocked();
  const QSet<QString> gone(identifiers.begin(), identifiers.end());
  items_.removeIf([&gone](const SearchableItem& item) { return gone.contains(item.uniqueIdentifier); });
  for (const QString& identifier : gone) folded_.remove(identifier);
  complete(std::move(completion), writeLocked());
}

void SearchableIndex::deleteAllSearchableItems(Completion completion) {
  QMutexLocker lock(&mutex_);
  // The folded texts stay: the items a rebuild brings back are mostly the same.
  items_.clear();
  complete(std::move(completion), writeLocked());
}

void SearchableIndex::replaceAllSearchableItems(const QList<SearchableItem>& items, Completion completion) {
  QList<SearchableItem> all;
  all.reserve(items.size());
  // Cut before the lock is taken, so that other threads wait only for the swap and the write.
  for (const SearchableItem& item : items) all.append(kept(item));
  std::optional<QString> error;
  {
    QMutexLocker lock(&mutex_);
    items_ = std::move(all);
    folded_.clear();
    error = writeLocked();
  }
  // Posted after the lock is released: the mutex is not recursive, so an observer run in place
  // that reads the index would deadlock.
  foundation::NotificationCenter::shared().post(didReplaceNotification, {{"file", file_}});
  complete(std::move(completion), error);
}

QList<SearchableItem> SearchableIndex::items() const {
  QMutexLocker lock(&mutex_);
  refreshLocked();
  // refreshLocked() drops expired items only when it reloads, so an unchanged file needs this call
  // as time passes.
  dropExpiredLocked();
  return items_;
}

std::optional<SearchableItem> SearchableIndex::item(const QString& uniqueIdentifier) const {
  for (const SearchableItem& item : items()) {
    if (item.uniqueIdentifier == uniqueIdentifier) return item;
  }
  return std::nullopt;
}

// The cut falls at 32 * 257 = 8224 UTF-16 units, room for 32 words of 256 with a space after each.
QStringList SearchableIndex::searchWords(QStringView text) {
  // Cut before anything is folded or split, so that a huge call costs no more than a short one.
  const QString bounded = folded(text.left(qsizetype(kMaximumTerms) * (kMaximumTermLength + 1)));
  QStringList words;
  for (qsizetype i = 0; i < bounded.size() && words.size() < kMaximumTerms;) {
    while (i < bounded.size() && bounded[i].isSpace()) ++i;
    const qsizetype start = i;
    while (i < bounded.size() && !bounded[i].isSpace()) ++i;
    // A run of 300 characters gives one word of its first 256; the rest is skipped, not taken as a
    // further word.
    if (i > start) words.append(bounded.mid(start, std::min<qsizetype>(i - start, kMaximumTermLength)));
  }
  return words;
}

QList<SearchableItem> SearchableIndex::query(const QString& text, int limit) const {
  const QStringList words = searchWords(text);
  if (words.isEmpty()) return {};
  QList<SearchableItem> found;
  {
    QMutexLocker lock(&mutex_);
    refreshLocked();
    dropExpiredLocked();
    // The count starts at 1, so a 0 in a cache entry marks one that operator[] has just created.
    const quint64 now = ++queries_;
    const WordMatcher matcher(words);
    for (const SearchableItem& item : items_) {
      // Folding is the costly part of a query, so an item's text is folded once per change.
      const AttributeSet& a = item.attributeSet;
      Folded& cached = folded_[item.uniqueIdentifier];
      if (cached.query == 0 || cached.title != a.title || cached.location != a.namedLocation ||
          cached.keywords != a.keywords)
        cached = {a.title, a.namedLocation, a.keywords, folded(searchedText(item)), 0};
      cached.query = now;
      if (matcher.allIn(cached.text)) found.append(item);
    }
    // Entries without this query's number belong to items no longer in the list.
    if (folded_.size() > items_.size())
      folded_.removeIf([now](const auto& entry) { return entry->query != now; });
  }
  // found holds its own copies, so the sort runs without the lock.
  std::stable_sort(found.begin(), found.end(), [](const SearchableItem& a, const SearchableItem& b) {
    const auto da = sortDate(a), db = sortDate(b);
    if (da.has_value() != db.has_value()) return da.has_value();
    if (da && *da != *db) return *da < *db;
    return a.attributeSet.title.localeAwareCompare(b.attributeSet.title) < 0;
  });
  // Cut after sorting, so a limit of 20 keeps the first 20 in order; a negative limit keeps all.
  if (limit >= 0 && found.size() > limit) found.resize(limit);
  return found;
}

SearchableIndex::Stamp SearchableIndex::stampOnDiskLocked() const {
  struct stat info {};
  // A failed stat gives the default stamp, which a new index also starts with, so a missing file
  // then counts as unchanged and the list stays empty.
  if (stat(QFile::encodeName(file_).constData(), &info) != 0) return {};
  return {qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, qint64(info.st_size),
          quint64(info.st_ino)};
}

void SearchableIndex::refreshLocked() const {
  // Taken before the file is read: if the file is replaced in between, the recorded stamp is the
  // older one and the next call reads again.
  const Stamp onDisk = stampOnDiskLocked();
  if (onDisk == stamp_) return;
  stamp_ = onDisk;
  items_.clear();
  const foundation::StateFile file = foundation::readStateFile(file_);
  if (file.status == foundation::StateFile::Status::Missing) return;
  QJsonParseError error{};
  const QJsonObject root = file.status == foundation::StateFile::Status::Read
                               ? QJsonDocument::fromJson(file.data, &error).object()
                               : QJsonObject();
  if (root.value("format").toString() != kFormat) {
    // The index is rebuilt from the calendar store, so nothing is lost; keep the bad file for a look.
    const QString aside = foundation::moveAside(file_);
    qWarning() << "search: unreadable index moved aside to" << aside
               << (file.status == foundation::StateFile::Status::Refused ? file.problem
                                                                         : error.errorString());
    // With the file gone from its path, the default stamp matches the disk and the next call does
    // not try to read it again.
    stamp_ = {};
    return;
  }
  int skipped = 0;
  for (const QJsonValue& value : root.value("items").toArray()) {
    if (auto item = itemFromJson(value.toObject())) {
      items_.append(kept(std::move(*item)));
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) qWarning() << "search: skipped" << skipped << "unreadable items of" << file_;
  dropExpiredLocked();
}

// Removes items from memory only; the file keeps them until the next write. An item whose
// expiration equals the current moment is already gone.
void SearchableIndex::dropExpiredLocked() const {
  const Date now = foundation::now();
  items_.removeIf(
      [now](const SearchableItem& item) { return item.expirationDate && *item.expirationDate <= now; });
}

std::optional<QString> SearchableIndex::writeLocked() {
  QJsonArray items;
  for (const SearchableItem& item : items_) items.append(toJson(item));
  const QJsonObject root{{"format", kFormat}, {"version", kVersion}, {"items", items}};
  QDir().mkpath(QFileInfo(file_).absolutePath());
  // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before
  // that leaves the previous index intact.
  QSaveFile file(file_);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
    const QString error = QStringLiteral("cannot write %1: %2").arg(file_, file.errorString());
    qWarning() << "search:" << error;
    return error;
  }
  // Recording the stamp of our own write keeps refreshLocked() from reading it back.
  stamp_ = stampOnDiskLocked();
  return std::nullopt;
}

// Callers may still hold mutex_: the completion is queued for a background thread, not run here,
// so it can use the index itself.
void SearchableIndex::complete(Completion completion, std::optional<QString> error) {
  if (completion)
    foundation::dispatch::globalAsync([completion = std::move(completion), error] { completion(error); });
}

}  // namespace search
