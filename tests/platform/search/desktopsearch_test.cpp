// The desktop's search asking the program over a private session bus, as GNOME Shell and
// KRunner do.
#include "platform/search/desktopsearch.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusReply>
#include <functional>

#include "tests/support/environment.h"
#include "tests/support/privatebus.h"
#include "tests/support/runnermatches.h"

using namespace search;

namespace {

// Makes an item an hour ahead and an hour long. All items share the same keywords, so tests tell
// them apart by title and place.
SearchableItem item(const QString& id, const QString& title, const QString& location = {}) {
  SearchableItem item;
  item.uniqueIdentifier = id;
  item.attributeSet.contentType = kContentTypeCalendarEvent;
  item.attributeSet.title = title;
  item.attributeSet.keywords = {"qnby", "QNBY"};
  item.attributeSet.allDay = false;
  item.attributeSet.startDate = foundation::now() + 3600;
  item.attributeSet.endDate = foundation::now() + 7200;
  item.attributeSet.namedLocation = location;
  return item;
}

// The identifiers of a runner's matches, each match's text, icon and relevance handed to `seen`.
QStringList matchIdentifiers(const QDBusMessage& reply,
                             const std::function<void(const QString&, const QString&, double)>& seen = {}) {
  QStringList ids;
  for (const testsupport::RunnerMatch& match : testsupport::runnerMatches(reply)) {
    ids.append(match.id);
    if (seen) seen(match.text, match.icon, match.relevance);
  }
  return ids;
}

// Puts both ends of the conversation in one process: `program` offers the search on the bus and
// `desktop` calls it, each over its own connection. The callbacks only record what was activated
// or launched.
class DesktopSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so the bodies can count on a running bus.
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    index.indexSearchableItems({item("0.lunch.1.0", "Lunch with Ana", "Café Blau"),
                                item("0.dentist.2.0", "Dentist"), item("1.paint", "Buy paint")});
    program = bus.connect("program");
    // The search works on this same index, so items that a test adds or removes later show up in
    // its answers without registering again.
    search = std::make_unique<DesktopSearch>(program, index);
    search->setActivation([this](const QString& identifier) { activated.append(identifier); });
    search->setLaunchSearch([this] { ++launched; });
    ASSERT_TRUE(search->registerOnBus());
    desktop = bus.connect("desktop");
  }

  QDBusMessage call(const char* path, const char* interface, const char* method,
                    const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(DesktopSearch::serviceName, path, interface, method);
    message.setArguments(arguments);
    // The program that answers lives in this process too, so the call is sent without blocking and
    // waited for afterwards. A blocking call would keep the answering side from running.
    QDBusPendingCall pending = desktop.asyncCall(message);
    EXPECT_TRUE(testsupport::waitFor(pending));
    // May be an error message, which is why callers look at its type before they read the
    // arguments.
    return pending.reply();
  }
  QDBusMessage shell(const char* method, const QVariantList& arguments) {
    return call(DesktopSearch::searchProviderPath, "org.gnome.Shell.SearchProvider2", method, arguments);
  }
  QDBusMessage runner(const char* method, const QVariantList& arguments) {
    return call(DesktopSearch::runnerPath, "org.kde.krunner1", method, arguments);
  }

  testsupport::ScopedXdg xdg;
  testsupport::PrivateBus bus;
  SearchableIndex index{xdg.dataHome() + "/quenby/search.json"};
  // A QDBusConnection cannot be made without a name. These two stay unconnected until SetUp
  // replaces them.
  QDBusConnection program{QStringLiteral("none")};
  QDBusConnection desktop{QStringLiteral("none")};
  // Declared after the index and the connections it uses, so it is destroyed before them.
  std::unique_ptr<DesktopSearch> search;
  QStringList activated;
  int launched = 0;
};

TEST_F(DesktopSearchTest, theShellFindsDescribesAndActivatesTheIndexsItems) {
  QDBusMessage reply = shell("GetInitialResultSet", {QStringList{"lunch"}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList{"0.lunch.1.0"});
  // No terms must find nothing, not everything.
  reply = shell("GetInitialResultSet", {QStringList{}});
  EXPECT_TRUE(reply.arguments().value(0).toStringList().isEmpty());

  // Narrowing keeps to what was shown.
  reply = shell("GetSubsearchResultSet", {QStringList{"0.dentist.2.0"}, QStringList{"d"}});
  EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList{"0.dentist.2.0"});

  // The second identifier is not in the index. It is left out of the answer instead of failing the
  // whole call.
  reply = shell("GetResultMetas", {QStringList{"0.lunch.1.0", "0.gone.3.0"}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const auto metas = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
  ASSERT_EQ(metas.size(), 1) << "an identifier no longer indexed has no meta";
  EXPECT_EQ(metas[0].value("id").toString(), "0.lunch.1.0");
  EXPECT_EQ(metas[0].value("name").toString(), "Lunch with Ana");
  // Only the end is compared, where the place stands; what comes before it is left open.
  EXPECT_TRUE(metas[0].value("description").toString().endsWith(u"Café Blau"));
  EXPECT_EQ(metas[0].value("gicon").toString(), "quenby");

  shell("ActivateResult", {QString("1.paint"), QStringList{"paint"}, uint(0)});
  // Any program on the bus can send an identifier, so one that is not in the index must not reach
  // the activation callback.
  shell("ActivateResult", {QString("1.somebody-elses"), QStringList{}, uint(0)});
  EXPECT_EQ(activated, QStringList{"1.paint"}) << "only the index's own identifiers";
  shell("LaunchSearch", {QStringList{"paint"}, uint(0)});
  EXPECT_EQ(launched, 1);
}

TEST_F(DesktopSearchTest, theRunnerMatchesAndRunsTheIndexsItems) {
  QDBusMessage reply = runner("Match", {QString("dentist")});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // The runner expects exactly this type. Checking it apart from the contents catches a reply that
  // reads well in Qt but has the wrong form on the bus.
  EXPECT_EQ(reply.signature(), "a(sssida{sv})");
  QStringList texts;
  const QStringList ids =
      matchIdentifiers(reply, [&](const QString& text, const QString& icon, double relevance) {
        texts.append(text);
        EXPECT_EQ(icon, "quenby");
        EXPECT_GT(relevance, 0);
      });
  EXPECT_EQ(ids, QStringList{"0.dentist.2.0"});
  EXPECT_EQ(texts, QStringList{"Dentist"});

  reply = runner("Actions", {});
  // Even an empty list has to carry the type of its elements.
  EXPECT_EQ(reply.signature(), "a(sss)");
  runner("Run", {QString("0.dentist.2.0"), QString()});
  EXPECT_EQ(activated, QStringList{"0.dentist.2.0"});
}

// Any program on the bus may call with as much as it likes: only the first few terms count,
// each up to a few hundred characters, and the answer comes as soon as for a short call.
TEST_F(DesktopSearchTest, aCallCountsOnlyItsFirstFewShortTerms) {
  // Its title is nothing but the letter é, which the last two rows look for, once as é and once as
  // a plain "eee": accents do not count in matching.
  index.indexSearchableItems({item("0.long.3.0", QString(262000, QChar(0xe9)))});
  const QString found = "0.lunch.1.0";
  // As many terms as are counted, and then one more that matches nothing. If that last one
  // counted, the search would come back empty.
  QStringList thirtyThree(SearchableIndex::kMaximumTerms, "lunch");
  thirtyThree << "absent";
  struct Row {
    const char* name;
    QStringList terms;
    QStringList expected;
  };
  // Where a row ends in "absent", the word lies past a limit, so finding the lunch shows that it
  // was cut off: after "lunch" and 300 spaces it starts at character 305. The row of "blau" is
  // over ten million characters long and matches by the item's place, Café Blau.
  const Row rows[] = {
      {"a million terms", QStringList(1000000, "lunch"), {found}},
      {"a term past the first few", thirtyThree, {found}},
      {"a word past a term's length", {"lunch" + QString(300, ' ') + "absent"}, {found}},
      {"ten megabytes of words", {QString("blau ").repeated(2 * 1024 * 1024)}, {found}},
      {"a megabyte of accented letters", {QString(1024 * 1024, QChar(0xe9))}, {"0.long.3.0"}},
      {"a long accented title", {"eee"}, {"0.long.3.0"}},
  };
  for (const Row& row : rows) {
    const QDBusMessage reply = shell("GetInitialResultSet", {row.terms});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << row.name << ": " << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toStringList(), row.expected) << row.name;
  }
  // The runner gets one string instead of a list of terms, here over eight million characters with
  // "absent" at the very end, and must cut it in the same way.
  const QDBusMessage reply = runner("Match", {QString("dentist ").repeated(1024 * 1024) + "absent"});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(matchIdentifiers(reply), QStringList{"0.dentist.2.0"});
}

// A title of a megabyte is searched and shown by its start: a word that the text repeats all
// but once is answered over the bus as any other, by the shell and by the runner alike.
TEST_F(DesktopSearchTest, itemsWithTitlesOfAMegabyteAreFoundByTheirStart) {
  QList<SearchableItem> items;
  QStringList expected;
  for (int i = 0; i < 20; ++i) {
    // Even items start with a "b", odd ones are all "a". The word searched for is "b" and 255
    // times "a", so it fits ten of the twenty, and only at their very start.
    const bool found = i % 2 == 0;
    SearchableItem long_ =
        item(QString("0.long-%1.%2.0").arg(i).arg(i), (found ? "b" : "") + QString(1 << 20, 'a'));
    // One second between the items fixes the order of the results, so that they can be compared
    // with `expected` as a list.
    long_.attributeSet.startDate = foundation::now() + 3600 + i;
    items.append(long_);
    if (found) expected.append(long_.uniqueIdentifier);
  }
  index.indexSearchableItems(items);
  const QString word = "b" + QString(255, 'a');
  const QDBusMessage initial = shell("GetInitialResultSet", {QStringList{word}});
  ASSERT_EQ(initial.type(), QDBusMessage::ReplyMessage) << initial.errorMessage().toStdString();
  EXPECT_EQ(initial.arguments().value(0).toStringList(), expected);
  const QDBusMessage match = runner("Match", {word});
  ASSERT_EQ(match.type(), QDBusMessage::ReplyMessage) << match.errorMessage().toStdString();
  QStringList texts;
  EXPECT_EQ(matchIdentifiers(match, [&](const QString& text, const QString&, double) { texts.append(text); }),
            expected);
  // A result shows the start of its title, not a megabyte of it, and never half a character.
  const QString start = "b" + QString(SearchableIndex::kSearchedLength - 1, 'a');
  EXPECT_EQ(texts, QStringList(expected.size(), start));
  // The emoji takes two UTF-16 units, and the first of them falls on the last place that is kept.
  // A plain cut would leave half of it, so the name is expected to be one unit shorter than the
  // limit.
  index.indexSearchableItems({item("0.emoji.1.0", QString(SearchableIndex::kSearchedLength - 1, 'a') +
                                                      QString::fromUtf8("\U0001F600") + "a")});
  const QDBusMessage metas = shell("GetResultMetas", {QStringList{"0.emoji.1.0"}});
  const auto emoji = qdbus_cast<QList<QVariantMap>>(metas.arguments().value(0));
  ASSERT_EQ(emoji.size(), 1);
  EXPECT_EQ(emoji[0].value("name").toString(), QString(SearchableIndex::kSearchedLength - 1, 'a'));
  // The slow case for a search: 255 times "a" fits almost everywhere in these titles, and the
  // final "b" never follows. The answer must still arrive, and be empty.
  EXPECT_TRUE(shell("GetInitialResultSet", {QStringList{QString(255, 'a') + "b"}})
                  .arguments()
                  .value(0)
                  .toStringList()
                  .isEmpty());
}

// Narrowing answers what a fresh search for the new terms finds among the earlier results,
// however far down the fresh search's order they lie.
TEST_F(DesktopSearchTest, aNarrowingSearchKeepsTheEarlierResultsThatStillMatch) {
  // Removes the three items of SetUp, so that only the meetings can match.
  index.deleteAllSearchableItems();
  QList<SearchableItem> items;
  QStringList all, rooms;
  for (int i = 0; i < 100; ++i) {
    // Every item is a meeting, but only the first thirty are rooms too, so the terms "meeting" and
    // "room" pick those.
    const bool room = i < 30;
    SearchableItem meeting = item(QString("0.meeting-%1.%2.0").arg(i).arg(i),
                                  room ? QString("meeting room %1").arg(i) : QString("meeting %1").arg(i));
    meeting.attributeSet.startDate = foundation::now() + 3600 + 60 * i;  // in this order
    items.append(meeting);
    all.append(meeting.uniqueIdentifier);
    if (room) rooms.append(meeting.uniqueIdentifier);
  }
  index.indexSearchableItems(items);
  const auto subsearch = [&](const QStringList& previous) {
    const QDBusMessage reply = shell("GetSubsearchResultSet", {previous, QStringList{"meeting", "room"}});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments().value(0).toStringList();
  };
  const QStringList fresh =
      shell("GetInitialResultSet", {QStringList{"meeting", "room"}}).arguments().value(0).toStringList();
  // A fresh search gives no more than kMaximumResults, in order of start.
  EXPECT_EQ(fresh, rooms.mid(0, DesktopSearch::kMaximumResults));
  EXPECT_EQ(subsearch(all), fresh);
  // Leaves rooms 20 to 29 and the plain meetings as earlier results. Filtering the capped fresh
  // answer would lose these rooms; the earlier identifiers themselves have to be matched.
  EXPECT_EQ(subsearch(all.mid(20)), rooms.mid(20)) << "the rooms past the fresh search's first few";
  const QStringList earlier =
      shell("GetInitialResultSet", {QStringList{"meeting"}}).arguments().value(0).toStringList();
  EXPECT_EQ(subsearch(earlier), earlier) << "the first few of every meeting are rooms";
}

TEST_F(DesktopSearchTest, aSecondProgramCannotTakeTheNameWhileTheFirstHoldsIt) {
  // Uses its own connection, since a name on the bus belongs to a connection and the first one
  // would simply own it already.
  DesktopSearch second(bus.connect("second"), index);
  EXPECT_FALSE(second.registerOnBus());
}

}  // namespace

namespace {

TEST_F(DesktopSearchTest, questionsAskedWhileTheAnswersAreHeldAreAnsweredFromTheIndexThatFollows) {
  index.deleteAllSearchableItems();
  // Holding starts before the questions are sent, while the index is empty. An early answer would
  // find no dentist.
  search->holdAnswers();
  // Like call(), but hands back the pending call instead of waiting for it, because no answer
  // comes until they are released.
  const auto ask = [&](const char* path, const char* interface, const char* method,
                       const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(DesktopSearch::serviceName, path, interface, method);
    message.setArguments(arguments);
    return desktop.asyncCall(message);
  };
  QDBusPendingCall initial = ask(DesktopSearch::searchProviderPath, "org.gnome.Shell.SearchProvider2",
                                 "GetInitialResultSet", {QStringList{"dentist"}});
  QDBusPendingCall match = ask(DesktopSearch::runnerPath, "org.kde.krunner1", "Match", {QString("dentist")});
  QDBusPendingCall activate = ask(DesktopSearch::searchProviderPath, "org.gnome.Shell.SearchProvider2",
                                  "ActivateResult", {QString("0.dentist.2.0"), QStringList{}, uint(0)});
  testsupport::waitUntil([] { return false; }, 300);
  EXPECT_FALSE(initial.isFinished()) << "no answer from an index still being filled";

  // The index is filled before the release, so the held questions are answered from the new items.
  index.replaceAllSearchableItems({item("0.dentist.2.0", "Dentist")});
  search->releaseAnswers();
  ASSERT_TRUE(testsupport::waitFor(initial));
  ASSERT_TRUE(testsupport::waitFor(match));
  ASSERT_TRUE(testsupport::waitFor(activate));
  EXPECT_EQ(initial.reply().arguments().value(0).toStringList(), QStringList{"0.dentist.2.0"});
  EXPECT_EQ(match.reply().signature(), "a(sssida{sv})");
  ASSERT_EQ(testsupport::runnerMatches(match.reply()).size(), 1);
  EXPECT_EQ(testsupport::runnerMatches(match.reply())[0].text, "Dentist");
  EXPECT_EQ(activate.reply().type(), QDBusMessage::ReplyMessage);
  // The activation was held as well. Handled on arrival, its identifier would not have been in the
  // empty index and would have been dropped.
  EXPECT_EQ(activated, QStringList{"0.dentist.2.0"});
}

}  // namespace
