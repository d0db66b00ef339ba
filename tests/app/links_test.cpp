// "qnby" links and desktop search activations, from the text of the link to the item
// opened or saved, against a real store in a temporary folder.
#include "app/links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include "agenda/itempresenter.h"
#include "app/appdelegate.h"
#include "editors/reminder/oneline.h"
#include "platform/calendarstore/filesystem.h"
#include "platform/ui/singleinstance.h"
#include "popover/loadspans.h"
#include "tests/agenda/agendafixture.h"
#include "tests/support/privatebus.h"

using agendatest::AgendaStore;
using storetest::at;

namespace {

// A disk that is full for every write.
class FullDisk : public calendarstore::FileSystem {
 public:
  // Fails as POSIX write() does, with -1 and errno set, so the store goes through its ordinary
  // error handling. The rest of FileSystem is inherited unchanged.
  ssize_t write(int, const char*, size_t) override {
    errno = ENOSPC;
    return -1;
  }
};

// The popover's side as the shell sees it: what it has loaded and what it was asked to open.
class Presenter : public ItemPresenter {
 public:
  explicit Presenter(DataHelper& helper) : helper_(helper) {}
  const DataHelper& loadedItems() const override { return helper_; }
  // Both lists grow on each call, even when one of the pointers is null. Index i therefore names
  // the same call in both as long as they are cleared together, and opened() can count shownEvents
  // alone, reminders included.
  void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) override {
    shownEvents.append(event);
    shownReminders.append(reminder);
  }
  // The suggested date and item are dropped; the tests only need to know how often an empty page
  // was asked for.
  void newEvent(std::optional<foundation::Date>, const VMEventPtr&) override { ++newEvents; }
  void newReminder(std::optional<foundation::Date>, const VMReminderPtr&) override { ++newReminders; }
  void showWriteError(const QString& description) override { errors.append(description); }

  int opened() const { return int(shownEvents.size()); }
  QList<VMEventPtr> shownEvents;
  QList<VMReminderPtr> shownReminders;
  int newEvents = 0, newReminders = 0;
  QStringList errors;

 private:
  // Borrowed, not owned: the helper has to live for as long as the delegate may ask for
  // loadedItems().
  DataHelper& helper_;
};

// Writes the items to disk first, then opens the store, loads the week from 23 to 30 March and
// only then builds the delegate on top. Tests act through follow() or the delegate and look at two
// places: what the presenter recorded and what the item files contain.
class Links : public AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    event("lunch",
          "DTSTART;TZID=Europe/Berlin:20260325T120000\nDTEND;TZID=Europe/Berlin:20260325T130000\n"
          "SUMMARY:Lunch");
    // The identifier holds characters with a meaning of their own in a link (&, # and ?) and a
    // space, so a link reaches it only if escaping and unescaping match.
    event("a&b#c?d e",
          "DTSTART;TZID=Europe/Berlin:20260326T090000\nDTEND;TZID=Europe/Berlin:20260326T100000\n"
          "SUMMARY:Odd identifier");
    // Ten days from 23 March to 1 April, of which the seven from 23 to 29 March fall into the
    // loaded week.
    event("standup",
          "DTSTART;TZID=Europe/Berlin:20260323T093000\nDTEND;TZID=Europe/Berlin:20260323T094500\n"
          "RRULE:FREQ=DAILY;COUNT=10\nSUMMARY:Standup");
    // Outside the loaded period: found through the store.
    event("later",
          "DTSTART;TZID=Europe/Berlin:20260610T100000\nDTEND;TZID=Europe/Berlin:20260610T110000\n"
          "SUMMARY:Later");
    todo("milk", "SUMMARY:Milk\nDUE;VALUE=DATE:20260326");
    open();
    loadEvents(at("2026-03-23T00:00"), at("2026-03-30T00:00"));
    loadReminders(std::nullopt, std::nullopt, false);

    AppDelegate::Services services;
    services.eventStoreManager = manager.get();
    // The program's parsers read the shared store manager's calendars; these read the test's.
    auto context = [this](calendarstore::EntityType type) {
      // Built anew for each parsed line, so a calendar that turns read-only after SetUp() is left
      // out from then on.
      oneline::Context context;
      for (const auto& calendar : manager->eventStore().calendars(type))
        if (calendar->allowsContentModifications) context.calendars.append(calendar);
      // With no writable calendar value(0) gives a null pointer instead of reading past the end;
      // the test with read-only lists depends on that.
      context.defaultCalendar = context.calendars.value(0);
      return context;
    };
    // The `context` lambda is captured by value because the delegate calls this long after SetUp()
    // has returned, when a reference to the local would dangle.
    services.parseEvent = [context](const QString& line, foundation::Date start,
                                    std::function<void(calendarstore::EventPtr)> completion) {
      oneline::parseEvent(line, start, context(calendarstore::EntityType::Event), std::move(completion));
    };
    services.parseReminder = [context](const QString& line,
                                       std::function<void(calendarstore::ReminderPtr)> completion) {
      oneline::parseReminder(line, context(calendarstore::EntityType::Reminder), std::move(completion));
    };
    delegate = std::make_unique<AppDelegate>(services);
    presenter = std::make_unique<Presenter>(*helper);
    delegate->setItemPresenter(presenter.get());
    // With no delay before an item opens, the short wait in follow() is enough to see the result.
    delegate->setOpeningDelayForTesting(0);
  }
  void TearDown() override {
    // The delegate was given raw pointers to the manager and the presenter, so it has to go before
    // the base class takes the store down.
    delegate.reset();
    AgendaStore::TearDown();
  }

  // Hands the link over as a second start would, and lets the delayed work run.
  void follow(const QString& link) {
    delegate->openURLs({link});
    // The condition never holds, so this waits out the full 50 ms. A test that expects nothing to
    // open has no event to wait for and needs this fixed time.
    modeltest::waitUntil([] { return false; }, 50);
  }

  // Every item file's text in the store, for what a save wrote.
  QByteArray allFiles() const {
    // The texts are joined without their file names. A test can look for a saved line without
    // knowing which file it went to, or compare two results to show that no item was added or
    // changed.
    QByteArray all;
    QDirIterator files(root(), {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) all += storetest::readFile(files.next());
    return all;
  }

  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<Presenter> presenter;
};

// Needs no store: only text goes in. A link that cannot be read gives no Link at all, whereas an
// unknown path is still read and comes out as Path::Other. When no key is left the parameters are
// absent, not an empty map.
TEST(LinkGrammar, readsTheQueryAsThePartSaysAndRefusesWhatItCannotReadExactly) {
  struct Case {
    const char* name;
    QString link;
    bool readable;
    links::Link::Path path;
    std::optional<links::QueryParameters> parameters;
  };
  using P = links::Link::Path;
  // Keys are applied from left to right. In "id=a&type=event&id" the first part sets id, the
  // second adds type and the bare id takes id out again, so only type remains. The scheme is
  // matched with its case, and + stays a plus sign because only percent escapes are decoded. The
  // bytes C3 28 are refused since C3 opens a two-byte UTF-8 sequence that 28 cannot continue.
  const Case cases[] = {
      {"show", "qnby:///show?type=event&id=x", true, P::Show, {{{"type", "event"}, {"id", "x"}}}},
      {"a host is ignored", "qnby://anything/show?id=x", true, P::Show, {{{"id", "x"}}}},
      {"add", "qnby:///add?type=reminder", true, P::Add, {{{"type", "reminder"}}}},
      {"no query", "qnby:///add", true, P::Add, std::nullopt},
      {"unknown path", "qnby:///open?id=x", true, P::Other, {{{"id", "x"}}}},
      {"the last of a repeated key counts", "qnby:///show?id=a&id=b", true, P::Show, {{{"id", "b"}}}},
      {"a key without = removes it", "qnby:///show?id=a&type=event&id", true, P::Show, {{{"type", "event"}}}},
      {"nothing left is nothing", "qnby:///show?id=a&id", true, P::Show, std::nullopt},
      {"escapes decode, + stays",
       "qnby:///add?type=event&query=Tea%20at%205+more%26less",
       true,
       P::Add,
       {{{"type", "event"}, {"query", "Tea at 5+more&less"}}}},
      {"UTF-8 escapes",
       "qnby:///show?id=J%C3%BCrgen",
       true,
       P::Show,
       {{{"id", QString::fromUtf8("Jürgen")}}}},
      {"upper-case scheme", "QNBY:///show?id=x", false, P::Other, std::nullopt},
      {"another scheme", "https://example.org/show?id=x", false, P::Other, std::nullopt},
      {"a bad escape", "qnby:///show?id=%zz", false, P::Other, std::nullopt},
      {"a cut escape", "qnby:///show?id=ab%4", false, P::Other, std::nullopt},
      {"invalid UTF-8", "qnby:///show?id=%C3%28", false, P::Other, std::nullopt},
      {"raw invalid UTF-8, as a start reads it", ui::linkFromBytes("qnby:///show?id=\xc3\x28"), false,
       P::Other, std::nullopt},
      {"a raw space", "qnby:///add?type=event&query=Tea at 5", false, P::Other, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = links::readLink(c.link);
    ASSERT_EQ(link.has_value(), c.readable);
    // For a refused link the path and parameters in the table are filler and are not compared.
    if (!link) continue;
    EXPECT_EQ(link->path, c.path);
    EXPECT_EQ(link->parameters, c.parameters);
  }

  // The limit is 1000 characters inclusive; these two calls lie on either side of it.
  EXPECT_TRUE(links::isAcceptableAddQuery(QString(1000, 'a')));
  EXPECT_FALSE(links::isAcceptableAddQuery(QString(1001, 'a')));
  EXPECT_FALSE(links::isAcceptableAddQuery("Tea\nat 5"));
  EXPECT_FALSE(links::isAcceptableAddQuery(QString("Tea") + QChar(0x1b)));
  // Embedding, override and isolate controls change the order in which the text around them is
  // displayed, so a line could look different from what would be saved. Hebrew letters by
  // themselves need no such control and are accepted below.
  for (const char16_t bidi : {u'\u202a', u'\u202d', u'\u202e', u'\u2066', u'\u2068', u'\u2069'})
    EXPECT_FALSE(links::isAcceptableAddQuery(QString("Tea ") + QChar(bidi) + "5 ta")) << int(bidi);
  EXPECT_TRUE(links::isAcceptableAddQuery(QString::fromUtf8("Caf\u00e9 \u05e9\u05dc\u05d5\u05dd")));
  EXPECT_TRUE(links::isBlankAddQuery(""));
  EXPECT_TRUE(links::isBlankAddQuery("   "));
  // A zero width space is not white space to Unicode, and neither is U+FEFF in the next line, so
  // trimming alone would not find these lines blank. A single visible letter is enough to make a
  // line count as text.
  EXPECT_TRUE(links::isBlankAddQuery(QString(QChar(0x200b))));
  EXPECT_TRUE(links::isBlankAddQuery(QString(" ") + QChar(0xfeff) + QChar(0x3000)));
  EXPECT_FALSE(links::isBlankAddQuery(QString(QChar(0x200b)) + "a"));

  // The fields are split at dots, so the decimal point of the seconds splits as well: the four
  // fields are 0, cal-uid, 1774000800 and 0, and the start time covers the last two. The first
  // field must be a number and at least one more must follow.
  EXPECT_EQ(links::readSearchItemIdentifier("0.cal-uid.1774000800.0")->kind, 0);
  EXPECT_EQ(links::readSearchItemIdentifier("0.cal-uid.1774000800.0")->fields.size(), 4);
  EXPECT_EQ(links::readSearchItemIdentifier("1.cal-uid")->kind, 1);
  EXPECT_FALSE(links::readSearchItemIdentifier("1"));
  EXPECT_FALSE(links::readSearchItemIdentifier("x.cal-uid"));
}

TEST_F(Links, showOpensTheLoadedOccurrenceOrTheStoresItemAndNothingForWhatItDoesNotName) {
  struct Case {
    const char* name;
    QString link;
    QString openedTitle;  // empty: nothing opens
    // Left unset for a reminder; besides the expected start, it decides which of the presenter's
    // two lists is checked.
    std::optional<QString> openedDay;
  };
  // Fixed notation with one decimal; the default format of QString::number() would shorten so
  // large a number to an exponent with six digits.
  const QString day26 = QString::number(at("2026-03-26T09:30"), 'f', 1);
  // The occurrences of a series share one UID. Without a date the first loaded one opens, 23
  // March, and with a date the one of that day, 26 March. An item outside the loaded week is still
  // found through the store. The type has to fit the item, and a date that cannot be read opens
  // nothing instead of being ignored.
  const Case cases[] = {
      {"by its UID", "qnby:///show?type=event&id=lunch", "Lunch", "2026-03-25T12:00"},
      {"with a host", "qnby://x/show?type=event&id=lunch", "Lunch", "2026-03-25T12:00"},
      {"a series without date: the first loaded", "qnby:///show?type=event&id=standup", "Standup",
       "2026-03-23T09:30"},
      {"a series with date: that day's", "qnby:///show?type=event&id=standup&date=" + day26, "Standup",
       "2026-03-26T09:30"},
      {"outside the loaded period: from the store", "qnby:///show?type=event&id=later", "Later",
       "2026-06-10T10:00"},
      {"a reminder", "qnby:///show?type=reminder&id=milk", "Milk", std::nullopt},
      {"a reminder's UID as an event", "qnby:///show?type=event&id=milk", "", std::nullopt},
      {"without id", "qnby:///show?type=event", "", std::nullopt},
      {"an id removed again", "qnby:///show?type=event&id=lunch&id", "", std::nullopt},
      {"unknown type", "qnby:///show?type=task&id=lunch", "", std::nullopt},
      {"unknown path", "qnby:///open?type=event&id=lunch", "", std::nullopt},
      {"upper-case scheme", "QNBY:///show?type=event&id=lunch", "", std::nullopt},
      {"unknown item", "qnby:///show?type=event&id=nobody", "", std::nullopt},
      {"a date that is no number", "qnby:///show?type=event&id=lunch&date=today", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // opened() counts since the last clearing, so each row starts from empty lists.
    presenter->shownEvents.clear();
    presenter->shownReminders.clear();
    follow(c.link);
    if (c.openedTitle.isEmpty()) {
      EXPECT_EQ(presenter->opened(), 0);
      continue;
    }
    ASSERT_EQ(presenter->opened(), 1);
    if (c.openedDay) {
      // A null event would mean that a reminder was opened; stop before the pointer is followed.
      ASSERT_TRUE(presenter->shownEvents[0]);
      EXPECT_EQ(presenter->shownEvents[0]->event->title, c.openedTitle);
      EXPECT_EQ(storetest::local(presenter->shownEvents[0]->event->startDate), *c.openedDay);
    } else {
      ASSERT_TRUE(presenter->shownReminders[0]);
      EXPECT_EQ(presenter->shownReminders[0]->reminder->title, c.openedTitle);
    }
  }
}

// A round trip: the link is followed just as the popover builds it. Were the identifier not
// escaped, its & would end the id after "a" and the rest would be read as another key.
TEST_F(Links, theLinkThePopoverCopiesOpensItsItemAgain) {
  const QList<VMEventPtr> events = helper->events();
  const auto odd = std::find_if(events.begin(), events.end(), [](const VMEventPtr& e) {
    return e->event->calendarItemExternalIdentifier == "a&b#c?d e";
  });
  ASSERT_NE(odd, events.end());
  const auto link = popover::itemLink(odd->get(), nullptr);
  ASSERT_TRUE(link);
  follow(*link);
  ASSERT_EQ(presenter->opened(), 1);
  EXPECT_EQ(presenter->shownEvents[0]->event->title, "Odd identifier");

  // By the store's own identifier, which a link may carry instead.
  presenter->shownEvents.clear();
  // Percent-encoding yields plain ASCII, so the conversion from Latin-1 loses nothing.
  follow("qnby:///show?type=event&id=" +
         QString::fromLatin1(QUrl::toPercentEncoding((*odd)->event->calendarItemIdentifier)));
  ASSERT_EQ(presenter->opened(), 1);
  EXPECT_EQ(presenter->shownEvents[0]->event->title, "Odd identifier");
}

TEST_F(Links, addSavesAOneLineEntryInTheStoreOrOpensAnEmptyPageAndRefusesUnboundedLines) {
  follow("qnby:///add?type=event&query=Dentist%20tomorrow%2010am");
  // The item is saved through a completion handler, so the test waits for the file to show up
  // instead of reading it at once.
  ASSERT_TRUE(modeltest::waitUntil([&] { return allFiles().contains("SUMMARY:Dentist"); }));
  // "tomorrow 10am" is resolved against the fixture's current day and has to be written as 26
  // March, 10:00, with its time zone.
  EXPECT_TRUE(allFiles().contains("DTSTART;TZID=Europe/Berlin:20260326T100000")) << allFiles().toStdString();

  follow("qnby:///add?type=reminder&query=Buy%20paint");
  ASSERT_TRUE(modeltest::waitUntil([&] { return allFiles().contains("SUMMARY:Buy paint"); }));

  // An empty query and a missing one are treated alike: each opens the empty page of its type.
  follow("qnby:///add?type=event&query=");
  follow("qnby:///add?type=reminder");
  EXPECT_EQ(presenter->newEvents, 1);
  EXPECT_EQ(presenter->newReminders, 1);

  // A line of blanks names nothing: the empty page, as for an empty line.
  const QByteArray before = allFiles();
  follow("qnby:///add?type=reminder&query=%20%20%20");
  follow("qnby:///add?type=event&query=%E2%80%8B");
  // A wrong save might come later than a page, so the files are compared only after a longer wait.
  modeltest::waitUntil([] { return false; }, 300);
  EXPECT_EQ(allFiles(), before);
  EXPECT_EQ(presenter->newEvents, 2);
  EXPECT_EQ(presenter->newReminders, 2);

  // Each of these has its own reason to be refused: one character over the limit, a line break, a
  // broken escape, no type, two kinds of direction control, raw spaces and a byte that UTF-8 never
  // uses. A refusal is silent. It must not fall back to the empty page, so newEvents stays at 2,
  // and it shows no error sheet.
  follow("qnby:///add?type=event&query=" + QString(1001, 'a'));
  follow("qnby:///add?type=event&query=Tea%0Aat%205");
  follow("qnby:///add?type=event&query=Tea%ZZ");
  follow("qnby:///add?query=Tea");
  follow("qnby:///add?type=reminder&query=Pay%20%E2%80%AEeulb%20001");
  follow("qnby:///add?type=reminder&query=Pay%20%E2%81%A7100%E2%81%A9");
  follow("qnby:///add?type=reminder&query=Tea at 5");
  follow(ui::linkFromBytes("qnby:///add?type=reminder&query=Tea\xff"));
  modeltest::waitUntil([] { return false; }, 300);
  EXPECT_EQ(allFiles(), before);
  EXPECT_EQ(presenter->newEvents, 2);
  EXPECT_TRUE(presenter->errors.isEmpty());
}

TEST_F(Links, anAddLineWithNoVisibleCharacterOpensTheEmptyPageAsABlankLineDoes) {
  struct Case {
    const char* name;
    const char* query;  // percent-encoded, as the link carries it
  };
  // To Unicode these are letters, symbols, marks or format characters, not white space, although
  // nothing of them is seen. The tag character also takes two QChars in a QString, so a check that
  // looks at one QChar at a time would not recognise it.
  const Case cases[] = {
      {"Hangul filler", "%E3%85%A4"},
      {"choseong filler", "%E1%85%9F"},
      {"jungseong filler", "%E1%85%A0"},
      {"halfwidth Hangul filler", "%EF%BE%A0"},
      {"fillers among blanks", "%20%E3%85%A4%E2%80%83%EF%BE%A0%20"},
      {"braille blank", "%E2%A0%80"},
      {"grapheme joiner", "%CD%8F"},
      {"variation selector", "%EF%B8%8F"},
      {"tag character", "%F3%A0%80%A1"},
  };
  const QByteArray before = allFiles();
  int pages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    follow(QString("qnby:///add?type=reminder&query=") + c.query);
    // The counter is never reset, so each row must add exactly one page to the total.
    EXPECT_EQ(presenter->newReminders, ++pages);
  }
  modeltest::waitUntil([] { return false; }, 300);
  EXPECT_EQ(allFiles(), before);

  // A visible letter among the fillers names an item.
  follow("qnby:///add?type=reminder&query=%E3%85%A4Tea%E3%85%A4");
  // Only "Tea" is looked for; whether the fillers around it stay in the saved title is left open.
  ASSERT_TRUE(modeltest::waitUntil([&] { return allFiles().contains("Tea"); }));
  EXPECT_EQ(presenter->newReminders, pages);
}

TEST_F(Links, anAddedItemWithNoListToSaveInShowsTheErrorSheet) {
  // Both reminder lists are read-only now.
  for (const char* source : {"Home", "Office"})
    put(QString(source) + "/tasks", ".quenby-calendar", "entities=reminders\nreadonly=true\n");
  // The store has already read both folders and needs the refresh to notice the new flags. After
  // it the parser's context holds no reminder list and a null default, which is what leads to the
  // message checked below.
  manager->eventStore().refreshSourcesIfNecessary();
  const QByteArray before = allFiles();
  follow("qnby:///add?type=reminder&query=Buy%20paint");
  ASSERT_TRUE(modeltest::waitUntil([&] { return !presenter->errors.isEmpty(); }));
  EXPECT_TRUE(presenter->errors.first().contains("no reminder list"))
      << presenter->errors.first().toStdString();
  EXPECT_EQ(allFiles(), before);
}

TEST_F(Links, anAddedItemThatCannotBeSavedShowsTheStoresError) {
  FullDisk disk;
  // Installed only now, since the fixture's own items had to be written with the real file system.
  manager->eventStore().setFileSystemForTesting(&disk);
  follow("qnby:///add?type=reminder&query=Buy%20paint");
  ASSERT_TRUE(modeltest::waitUntil([&] { return !presenter->errors.isEmpty(); }));
  // The store was given the address of a local, so the real file system goes back in before `disk`
  // leaves its scope.
  manager->eventStore().setFileSystemForTesting(nullptr);
  // A failed save must not leave an item file behind that holds the new text.
  EXPECT_FALSE(allFiles().contains("Buy paint"));
}

TEST_F(Links, aSearchResultOpensItsLoadedItemOnly) {
  const QList<VMEventPtr> events = helper->events();
  const auto found = std::find_if(events.begin(), events.end(),
                                  [](const VMEventPtr& e) { return e->event->title == "Lunch"; });
  ASSERT_NE(found, events.end());
  const VMEventPtr lunch = *found;
  const QString id = lunch->event->calendarItemIdentifier;
  const QString start = popover::linkSeconds(lunch->event->startDate);
  struct Case {
    const char* name;
    QString identifier;
    int opened;
  };
  const QString milk = helper->reminders().first()->reminder->calendarItemIdentifier;
  // The identifier is made of the kind (0 for an event, 1 for a reminder), the store's identifier
  // and, for an event, an optional start. A start has to match an occurrence: Lunch is on 25
  // March, so asking for 27 March opens nothing instead of the nearest one. The appended "x" turns
  // a known identifier into an unknown one.
  const Case cases[] = {
      {"an event occurrence", "0." + id + "." + start, 1},
      {"an event without start", "0." + id, 1},
      {"another day", "0." + id + "." + popover::linkSeconds(at("2026-03-27T12:00")), 0},
      {"a reminder", "1." + milk, 1},
      {"a kind of its own", "2." + id, 0},
      {"one field", "0", 0},
      {"not loaded", "0." + id + "x." + start, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing this list is enough because opened() counts nothing else; a reminder adds a null
    // entry here and counts too.
    presenter->shownEvents.clear();
    delegate->continueSearchActivation(c.identifier);
    modeltest::waitUntil([] { return false; }, 50);
    EXPECT_EQ(presenter->opened(), c.opened);
  }
}

TEST_F(Links, aSearchResultActivatedWhileThePopoverLoadsOpensOnceItsItemIsLoaded) {
  // Taken from the store, because an item in June is not among the helper's loaded events.
  const auto later = manager->eventStore().calendarItems("later").value(0);
  ASSERT_TRUE(later);
  const QString identifier =
      "0." + later->calendarItemIdentifier + "." + popover::linkSeconds(at("2026-06-10T10:00"));
  // The popover has just opened on another period and loads the new one (a search that
  // started the program).
  manager->refreshing = true;
  // The item exists in the store but is not loaded yet. While `refreshing` is set the activation
  // has to be held back, neither dropped nor answered from the store.
  delegate->continueSearchActivation(identifier);
  modeltest::waitUntil([] { return false; }, 300);
  EXPECT_EQ(presenter->opened(), 0);
  // The new week is loaded before the flag falls. The other way round, the waiting activation
  // could search the old week, find nothing and give up.
  loadEvents(at("2026-06-08T00:00"), at("2026-06-15T00:00"));
  manager->refreshing = false;
  ASSERT_TRUE(modeltest::waitUntil([&] { return presenter->opened() == 1; }, 2000));
  EXPECT_EQ(presenter->shownEvents[0]->event->title, "Later");

  // Not loaded once the load has ended: nothing opens, and nothing is tried again.
  presenter->shownEvents.clear();
  // With `refreshing` off an identifier that is not loaded is final, so the fixed wait must pass
  // without an opening.
  delegate->continueSearchActivation("0." + later->calendarItemIdentifier + "x.1.0");
  modeltest::waitUntil([] { return false; }, 300);
  EXPECT_EQ(presenter->opened(), 0);
}

}  // namespace

namespace {

// Answers to alarm notifications, against the real store and a real notification centre.
class Responses : public Links {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp() before anything is built, so the resets in TearDown() may meet
    // null pointers, which unique_ptr allows.
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    Links::SetUp();
    center = std::make_unique<notifications::UserNotificationCenter>(bus.connect("program"),
                                                                     xdg.dataHome() + "/notifications.json");
    // The delegate made by Links::SetUp() has no notification centre, so it is replaced by one
    // that does. This one is given no line parsers, as these tests add nothing by link.
    delegate.reset();
    AppDelegate::Services services;
    services.eventStoreManager = manager.get();
    services.notificationCenter = center.get();
    delegate = std::make_unique<AppDelegate>(services);
    delegate->setItemPresenter(presenter.get());
    delegate->setOpeningDelayForTesting(0);
  }
  void TearDown() override {
    // The delegate holds a raw pointer to the centre and therefore has to go first.
    delegate.reset();
    center.reset();
    Links::TearDown();
  }

  // Identifier, texts and category are fixed so that the snooze test can compare them with the new
  // request; only the action and userInfo differ between callers.
  notifications::Response response(const QString& action, const QVariantMap& userInfo) {
    notifications::Response answer;
    answer.actionIdentifier = action;
    answer.notification.request.identifier = "delivered-1";
    answer.notification.request.content.title = "Milk";
    answer.notification.request.content.body = "Today";
    answer.notification.request.content.categoryIdentifier = "reminder";
    answer.notification.request.content.sound = notifications::Sound::defaultSound();
    answer.notification.request.content.userInfo = userInfo;
    return answer;
  }
  // Answers and waits until the response has ended.
  bool answer(const notifications::Response& answer) {
    // Stays false if the completion is not called within the waiting time, so callers assert on
    // the result.
    bool ended = false;
    delegate->didReceive(answer, [&] { ended = true; });
    return modeltest::waitUntil([&] { return ended; });
  }

  // Declared before the centre and so destroyed after it, since the centre's connection comes from
  // this bus.
  testsupport::PrivateBus bus;
  std::unique_ptr<notifications::UserNotificationCenter> center;
};

TEST_F(Responses, aClickOpensTheNotifiedOccurrenceOnlyWhenItsInfoIsWhole) {
  // The occurrences of the series share this identifier, so the first match will do; `start` in
  // the userInfo picks the day.
  const QString standup = [&] {
    for (const auto& e : helper->events())
      if (e->event->title == "Standup") return e->event->calendarItemIdentifier;
    return QString();
  }();
  const QString milk = helper->reminders().first()->reminder->calendarItemIdentifier;
  struct Case {
    const char* name;
    QVariantMap info;
    QString openedTitle;
    QString openedDay;
  };
  // An item opens only with a numeric type, an identifier and, for an event, a start at which it
  // really occurs. The series ends on 1 April, so 26 April finds nothing. The text "1" is refused
  // even though QVariant could convert it to a number.
  const Case cases[] = {
      // Read back from the centre's state file an integer may come as a whole double.
      {"an occurrence",
       {{"type", 0.0}, {"UUID", standup}, {"start", at("2026-03-26T09:30")}},
       "Standup",
       "2026-03-26T09:30"},
      {"a reminder", {{"type", qint64(1)}, {"UUID", milk}}, "Milk", ""},
      {"no start", {{"type", 0}, {"UUID", standup}}, "", ""},
      {"a day without it", {{"type", 0}, {"UUID", standup}, {"start", at("2026-04-26T09:30")}}, "", ""},
      {"a type as text", {{"type", "1"}, {"UUID", milk}}, "", ""},
      {"no identifier", {{"type", 1}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presenter->shownEvents.clear();
    presenter->shownReminders.clear();
    // The response has to end in the rows that open nothing as well. The counts are read straight
    // afterwards, so an item must have been opened by then.
    ASSERT_TRUE(answer(response(notifications::Response::defaultActionIdentifier, c.info)));
    if (c.openedTitle.isEmpty()) {
      EXPECT_EQ(presenter->opened(), 0);
    } else if (!c.openedDay.isEmpty()) {
      ASSERT_EQ(presenter->opened(), 1);
      EXPECT_EQ(storetest::local(presenter->shownEvents[0]->event->startDate), c.openedDay);
    } else {
      ASSERT_EQ(presenter->opened(), 1);
      EXPECT_EQ(presenter->shownReminders[0]->reminder->title, c.openedTitle);
    }
  }
}

TEST_F(Responses, aSnoozeDeliversTheSameNotificationAgainAfterItsDelay) {
  // No stored item has this identifier: a snooze works from the notification's own content and
  // does not need the reminder.
  const QVariantMap info{{"type", 1}, {"UUID", "some-reminder"}};
  // Delays are in seconds: 5, 5, 15 and 60 minutes. The action without a number means five
  // minutes.
  for (const auto& [action, delay] : QList<std::pair<QString, double>>{
           {"Snooze", 300}, {"Snooze5", 300}, {"Snooze15", 900}, {"Snooze60", 3600}}) {
    SCOPED_TRACE(action.toStdString());
    // Removes the previous row's request, so that exactly one is expected after each answer.
    center->removeAllPendingRequests();
    ASSERT_TRUE(answer(response(action, info)));
    const auto pending = center->pendingRequests();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_NE(pending[0].identifier, "delivered-1");
    EXPECT_EQ(pending[0].trigger, notifications::Trigger::timeInterval(delay));
    EXPECT_EQ(pending[0].content.title, "Milk");
    EXPECT_EQ(pending[0].content.body, "Today");
    EXPECT_EQ(pending[0].content.categoryIdentifier, "reminder");
    EXPECT_EQ(pending[0].content.userInfo.value("UUID").toString(), "some-reminder");
    // The copy keeps the UUID, so it still says which reminder it is about, and gains a flag that
    // marks it as snoozed.
    EXPECT_TRUE(pending[0].content.userInfo.value("snooze").toBool());
  }
  center->removeAllPendingRequests();
  // An action that merely begins like a snooze must end the response without scheduling anything.
  ASSERT_TRUE(answer(response("Snooze7", info)));
  EXPECT_TRUE(center->pendingRequests().isEmpty()) << "no such action";
}

TEST_F(Responses, completeSetsTheReminderCompletedInTheStoreWhateverItWasAndShowsAFailure) {
  const auto milk = helper->reminders().first()->reminder;
  const QString file = root() + "/Home/tasks/milk.ics";
  ASSERT_TRUE(answer(response("Complete", {{"type", 1}, {"UUID", milk->calendarItemIdentifier}})));
  EXPECT_TRUE(storetest::readFile(file).contains("STATUS:COMPLETED"));
  // Answered twice (the second from another notification of it): it stays completed.
  ASSERT_TRUE(answer(response("Complete", {{"type", 1}, {"UUID", milk->calendarItemIdentifier}})));
  EXPECT_TRUE(modeltest::waitUntil([&] { return storetest::readFile(file).contains("STATUS:COMPLETED"); }));
  EXPECT_TRUE(presenter->errors.isEmpty());

  // An event, or nothing by that name: nothing happens.
  const QByteArray before = allFiles();
  // The type claims a reminder but the identifier belongs to an event, so the kind of the item
  // found counts, not only the type given.
  ASSERT_TRUE(answer(response(
      "Complete", {{"type", 1}, {"UUID", helper->events().first()->event->calendarItemIdentifier}})));
  ASSERT_TRUE(answer(response("Complete", {{"type", 1}, {"UUID", "nobody"}})));
  EXPECT_EQ(allFiles(), before);

  // The store refuses: the error is shown, not lost.
  todo("paint", "SUMMARY:Paint\nDUE;VALUE=DATE:20260326");
  // Makes the store read the file just written. The helper's loaded items do not include it, so it
  // is fetched from the store, and the cast gives null if the item is not a reminder.
  manager->eventStore().refreshSourcesIfNecessary();
  const auto paint = std::dynamic_pointer_cast<calendarstore::Reminder>(
      manager->eventStore().calendarItems("paint").value(0));
  ASSERT_TRUE(paint);
  FullDisk disk;
  // Set after the file of "paint" is on disk, so the write that fails is the one that completes
  // it.
  manager->eventStore().setFileSystemForTesting(&disk);
  ASSERT_TRUE(answer(response("Complete", {{"type", 1}, {"UUID", paint->calendarItemIdentifier}})));
  manager->eventStore().setFileSystemForTesting(nullptr);
  // One error in total, which also shows that the event and the unknown name above raised none.
  EXPECT_EQ(presenter->errors.size(), 1);
  EXPECT_FALSE(storetest::readFile(root() + "/Home/tasks/paint.ics").contains("STATUS:COMPLETED"));
}

}  // namespace
