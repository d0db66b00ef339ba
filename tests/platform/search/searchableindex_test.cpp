/*
 * Exercises a search index that keeps its items in one JSON file, mostly by writing through one
 * SearchableIndex and then querying it or opening another on the same file. The fixture gives each
 * test its own data folder and holds the clock at kNow, because expiry is judged against the
 * current time. Reading back through a second object shows what reached the file and not just what
 * the first remembers. The later tests press on word matching, very long titles, letter forms and
 * unreadable files.
 */
#include "platform/search/searchableindex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "tests/support/environment.h"

using namespace search;

namespace {

const foundation::Date kNow = 1766138400;  // 2025-12-19 10:00 UTC

// Builds a dated item that lasts one hour and expires the moment it ends: a start of kNow + 600
// gives an expiry of kNow + 4200. It has the same keywords as reminder() gives, so one query word
// can reach both kinds.
SearchableItem event(const QString& id, const QString& title, foundation::Date start,
                     const QString& location = {}) {
  SearchableItem item;
  item.uniqueIdentifier = id;
  item.attributeSet.contentType = kContentTypeCalendarEvent;
  item.attributeSet.title = title;
  item.attributeSet.keywords = {"qnby", "QNBY"};
  item.attributeSet.allDay = false;
  item.attributeSet.startDate = start;
  item.attributeSet.endDate = start + 3600;
  item.attributeSet.namedLocation = location;
  item.expirationDate = start + 3600;
  return item;
}

// Builds an item with neither a start nor an expirationDate, so it stays when the clock moves on
// and ranks after the dated ones in a query.
SearchableItem reminder(const QString& id, const QString& title) {
  SearchableItem item;
  item.uniqueIdentifier = id;
  item.attributeSet.contentType = kContentTypeToDoItem;
  item.attributeSet.title = title;
  item.attributeSet.keywords = {"qnby", "QNBY"};
  return item;
}

QStringList ids(const QList<SearchableItem>& items) {
  QStringList out;
  for (const SearchableItem& item : items) out.append(item.uniqueIdentifier);
  return out;
}

class SearchableIndexTest : public ::testing::Test {
 protected:
  QString file() const { return xdg_.dataHome() + "/quenby/search-index.json"; }
  testsupport::ScopedXdg xdg_;
  testsupport::ScopedNow now_{kNow};
};

TEST_F(SearchableIndexTest, addingReplacesByIdentifierAndDeleteAllEmpties) {
  SearchableIndex index(file());
  index.indexSearchableItems(
      {event("0.a.1766142000.0", "Dentist", kNow + 3600), reminder("1.b", "Buy milk")});
  EXPECT_TRUE(index.query("oat").isEmpty());
  // 1.b is already stored and 1.c is new, so the four items handed over in two calls leave three,
  // and only the new title of 1.b can match "oat".
  index.indexSearchableItems({reminder("1.b", "Buy oat milk"), reminder("1.c", "Call Ana")});
  EXPECT_EQ(ids(index.query("oat")), QStringList({"1.b"}));
  EXPECT_EQ(ids(index.items()), QStringList({"0.a.1766142000.0", "1.b", "1.c"}));
  EXPECT_EQ(index.item("1.b")->attributeSet.title, "Buy oat milk");
  index.deleteSearchableItems({"1.c"});
  EXPECT_FALSE(index.item("1.c"));
  index.deleteAllSearchableItems();
  EXPECT_TRUE(index.items().isEmpty());
  EXPECT_TRUE(SearchableIndex(file()).items().isEmpty());
}

TEST_F(SearchableIndexTest, everyAttributeSurvivesTheFileAndOtherProcessesSeeChanges) {
  SearchableItem full = event("0.x.1766142000.5", "Review", kNow + 3600, "Room 4");
  full.domainIdentifier = "work";
  full.attributeSet.latitude = 52.52;
  full.attributeSet.longitude = 13.405;
  full.attributeSet.supportsNavigation = true;
  SearchableItem due = reminder("1.y", "Taxes");
  due.attributeSet.allDay = true;
  due.attributeSet.dueDate = kNow + 86400;
  SearchableIndex writer(file());
  SearchableIndex reader(file());  // as the preview program holds it
  // Reading before the first write leaves the reader with an empty result, so the later checks
  // pass only if it notices that the file has changed.
  EXPECT_TRUE(reader.items().isEmpty());
  writer.indexSearchableItems({full, due});
  EXPECT_EQ(reader.items(), QList<SearchableItem>({full, due}));
  EXPECT_EQ(ids(reader.query("taxes")), QStringList({"1.y"}));
  due.attributeSet.title = "Rent";
  writer.indexSearchableItems({due});
  EXPECT_EQ(ids(reader.query("rent")), QStringList({"1.y"}));
  writer.deleteSearchableItems({"1.y"});
  EXPECT_EQ(ids(reader.items()), QStringList({"0.x.1766142000.5"}));
}

TEST_F(SearchableIndexTest, expiredItemsAreDroppedOnLoadAndOnQuery) {
  {
    SearchableIndex index(file());
    index.indexSearchableItems({event("soon", "Standup", kNow + 600), event("past", "Standup", kNow - 7200),
                                reminder("forever", "Standup notes")});
    EXPECT_EQ(ids(index.query("standup")), QStringList({"soon", "forever"}));
    // This is exactly when "soon" expires, so an item counts as expired at its expiry and not only
    // after it.
    testsupport::ScopedNow later(kNow + 600 + 3600);
    EXPECT_EQ(ids(index.query("standup")), QStringList({"forever"}));
  }
  testsupport::ScopedNow later(kNow + 600 + 3600);
  EXPECT_EQ(ids(SearchableIndex(file()).items()), QStringList({"forever"}));
}

TEST_F(SearchableIndexTest, queryMatchesEveryWordInTitleLocationOrKeywords) {
  SearchableIndex index(file());
  index.indexSearchableItems({event("lunch", "Lunch with Zoë", kNow + 7200, "Café Rosa"),
                              event("early", "Team lunch", kNow + 3600),
                              reminder("todo", "Book a table for lunch"), reminder("other", "Water plants")});
  struct Row {
    const char* text;
    QStringList expected;
  };
  // "rosa" fits only one item's location and "team" only another's title, so together they find
  // nothing: the words must meet in one item. Blank text has no words and gives an empty list, not
  // all four items.
  const Row rows[] = {
      {"lunch", {"early", "lunch", "todo"}},  // dated first, soonest first
      {"LUNCH zoe", {"lunch"}},               // case and accents ignored, every word needed
      {"cafe", {"lunch"}},                    // the location counts
      {"rosa team", {}},
      {"qnby", {"early", "lunch", "todo", "other"}},
      {"  ", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ids(index.query(row.text)), row.expected) << row.text;
  // The limit cuts the list after ranking: "lunch" was added first, yet "early" starts an hour
  // sooner and is the one kept.
  EXPECT_EQ(ids(index.query("lunch", 1)), QStringList({"early"}));
}

// Every word is looked for in one pass over an item's text, so words that overlap, repeat or
// hold one another must all still be found, each inside one field.
TEST_F(SearchableIndexTest, everyWordIsFoundWhereverTheWordsOverlap) {
  struct Row {
    const char* name;
    const char* title;
    const char* location;
    const char* words;
    bool found;
  };
  // In "ushers", "hers" begins before "she" has ended, so both have to be followed at once. In
  // "abcabcabd" the search for "abcabd" fails at the sixth letter, but the "ab" just read already
  // begins the match that ends the title; starting afresh after the failure would miss it. The
  // near miss has the same repeats without the final "d".
  const Row rows[] = {
      {"overlapping words", "ushers", "", "she hers", true},
      {"a restart inside a word", "aaab", "", "aab", true},
      {"a restart at a repeated part", "abcabcabd", "", "abcabd", true},
      {"a near miss", "abcabcab", "", "abcabd", false},
      {"one word inside another", "meeting", "", "eet meeting", true},
      {"a word twice", "lunch", "", "lunch lunch", true},
      {"one word of two absent", "lunch", "", "lunch dinner", false},
      {"each word in another field", "board", "room 4", "room board", true},
      {"no word across two fields", "meet", "ing", "meeting", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SearchableIndex index(file());
    index.deleteAllSearchableItems();
    SearchableItem item = reminder("r", row.title);
    item.attributeSet.namedLocation = row.location;
    index.indexSearchableItems({item});
    EXPECT_EQ(ids(index.query(row.words)), row.found ? QStringList{"r"} : QStringList{});
  }
}

// A title as long as the store reads (a megabyte) is kept and searched by its start; its
// location and keywords still are, what lies far past the start is not, and twenty such
// titles still make an index file that another process reads.
TEST_F(SearchableIndexTest, hugeTitlesAreKeptBySearchedAndReadAgainByTheirStart) {
  SearchableIndex index(file());
  // The short title has "zebra" within reach, while in the huge ones it follows more than a
  // million letters, which is how the query for it tells them apart.
  QList<SearchableItem> items{reminder("short", "baaa zebra")};
  // Starts one second apart keep the ranking in the order of i; by name "huge-10" would come
  // before "huge-2".
  for (int i = 0; i < 20; ++i)
    items.append(
        event(QString("huge-%1").arg(i), "b" + QString(1 << 20, 'a') + " zebra", kNow + 3600 + i, "Hall"));
  index.indexSearchableItems(items);
  QStringList huge = ids(items.mid(1));
  EXPECT_EQ(ids(index.query("b" + QString(255, 'a'))), huge);
  EXPECT_EQ(ids(index.query("baaa hall qnby")), huge);
  EXPECT_EQ(ids(index.query("zebra")), QStringList{"short"});

  const QList<SearchableItem> read = SearchableIndex(file()).items();
  ASSERT_EQ(read.size(), 21);
  // The stored title is cut to exactly kSearchedLength characters, counting the leading "b".
  EXPECT_EQ(read[1].attributeSet.title, "b" + QString(SearchableIndex::kSearchedLength - 1, 'a'));
  EXPECT_EQ(read[1].attributeSet.namedLocation, "Hall");
}

// Folded a character at a time, as whole texts once were: composed and decomposed accents,
// ligatures and styled letters outside the first plane all read as their plain letters.
TEST_F(SearchableIndexTest, wordsMatchWhateverFormTheirLettersTake) {
  SearchableIndex index(file());
  // The ligature is one character that must fold to two letters, "fi", and the styled B takes two
  // UTF-16 units that fold to one, so folded text need not be as long as its source.
  index.indexSearchableItems({reminder("composed", QString::fromUtf8("Crème brûlée")),
                              reminder("decomposed", QString::fromUtf8("Cre\u0300me bru\u0302le\u0301e")),
                              reminder("ligature", QString::fromUtf8("\uFB01nal draft")),
                              reminder("styled", QString::fromUtf8("\U0001D401oard meeting")),
                              reminder("greek", QString::fromUtf8("Ἀθῆναι trip"))});
  // These items have no date, so the order in which two matches come back is left open.
  const auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  EXPECT_EQ(sorted(ids(index.query("creme brulee"))), QStringList({"composed", "decomposed"}));
  EXPECT_EQ(sorted(ids(index.query(QString::fromUtf8("BRÛLÉE")))), QStringList({"composed", "decomposed"}));
  EXPECT_EQ(ids(index.query("final")), QStringList{"ligature"});
  EXPECT_EQ(ids(index.query("board")), QStringList{"styled"});
  EXPECT_EQ(ids(index.query(QString::fromUtf8("αθηναι"))), QStringList{"greek"});
}

TEST_F(SearchableIndexTest, anUnreadableIndexIsMovedAsideAndStartsEmpty) {
  QDir().mkpath(xdg_.dataHome() + "/quenby");
  QFile bad(file());
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{\"items\": [");
  bad.close();
  SearchableIndex index(file());
  EXPECT_TRUE(index.items().isEmpty());
  EXPECT_EQ(QDir(xdg_.dataHome() + "/quenby").entryList({"search-index.json.corrupt-*"}).size(), 1);
  index.indexSearchableItems({reminder("1.a", "Again")});
  EXPECT_EQ(ids(SearchableIndex(file()).items()), QStringList({"1.a"}));
}

TEST_F(SearchableIndexTest, anIndexThatIsNoRegularFileIsMovedAsideUnread) {
  QDir().mkpath(xdg_.dataHome() + "/quenby");
  // Opening a FIFO to read waits until some process opens it to write, so the kind of file has to
  // be checked before it is opened.
  ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
  SearchableIndex index(file());
  EXPECT_TRUE(index.items().isEmpty());  // would block for ever opening the FIFO
  // QDir::System is needed because QDir lists a FIFO only under that filter.
  EXPECT_EQ(QDir(xdg_.dataHome() + "/quenby").entryList({"search-index.json.corrupt-*"}, QDir::System).size(),
            1);
  index.indexSearchableItems({reminder("1.a", "Again")});
  EXPECT_EQ(ids(SearchableIndex(file()).items()), QStringList({"1.a"}));
}

}  // namespace
