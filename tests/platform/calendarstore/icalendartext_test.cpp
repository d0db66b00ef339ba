// The iCalendar text rules every writer of the program shares (the store's files, the mail text).
#include "platform/calendarstore/icalendartext.h"

#include <gtest/gtest.h>

#include "platform/calendarstore/ics.h"
#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

TEST(ICalendarText, textValuesEscapeBreaksAndDropControlCharacters) {
  const struct {
    QString in;
    QByteArray out;
  } cases[] = {
      {"Plan; review, \\ done", "Plan\\; review\\, \\\\ done"},
      {"one\r\ntwo\nthree\rfour", "one\\ntwo\\nthree\\nfour"},  // a lone CR is a break too
      {QString("bell\x07 and\ttab\x7f"), "bell and\ttab"},
      {"Grüße", "Grüße"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeText(c.in), c.out) << c.in.toStdString();
  EXPECT_EQ(quoteParameter("Ann \"the\" Chair"), "Ann 'the' Chair");
  EXPECT_EQ(quoteParameter("Smith, Ann\r\n"), "\"Smith, Ann  \"");
}

TEST(ICalendarText, linesFoldAtSeventyFiveOctetsBetweenCharacters) {
  const QByteArray exact(75, 'x');
  EXPECT_EQ(foldLine(exact), exact + "\r\n");
  const QByteArray folded = foldLine(QByteArray(76, 'x'));
  EXPECT_EQ(folded, QByteArray(75, 'x') + "\r\n x\r\n");
  // Two-octet letters: no fold splits one.
  const QByteArray umlauts = ("SUMMARY:" + QString(100, QChar(0xFC))).toUtf8();
  const QByteArray out = foldLine(umlauts);
  for (const QByteArray& physical : out.split('\n')) {
    QByteArray line = physical;
    line.chop(line.endsWith('\r') ? 1 : 0);
    EXPECT_LE(line.size(), 75);
    EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter));
  }
  EXPECT_EQ(QByteArray(out).replace("\r\n ", "").chopped(2), umlauts);
}

// Monrovia kept -0:44:30 until 1972: an offset with seconds keeps them.
TEST(ICalendarText, zoneOffsetsKeepTheirSeconds) {
  const QByteArray block = vtimezone(QTimeZone("Africa/Monrovia"), at("1972-01-03T10:00", "UTC"));
  EXPECT_TRUE(block.contains("TZOFFSETFROM:-004430\r\n")) << block.constData();
  EXPECT_TRUE(block.startsWith("BEGIN:VTIMEZONE\r\nTZID:Africa/Monrovia\r\n"));
}

// The store writes its files by the same rules.
TEST(ICalendarText, theStoreWritesByTheSameRules) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QDir().mkpath(temp.calendarFolder());
  Store store(temp.root());
  EventPtr e = store.newEvent();
  e->calendar = store.calendars(EntityType::Event).value(0);
  ASSERT_TRUE(e->calendar);
  e->title = QString("one\rtwo\x01");
  e->timeZone = QTimeZone("Africa/Monrovia");
  e->startDate = at("1972-01-03T10:00", "Africa/Monrovia");
  e->endDate = e->startDate + 3600;
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  const QByteArray written = readFile(e->file.path);
  EXPECT_TRUE(written.contains("\r\nSUMMARY:one\\ntwo\r\n")) << written.constData();
  EXPECT_TRUE(written.contains("TZOFFSETFROM:-004430\r\n")) << written.constData();
}

// The writer's own reading of a file refuses absurd nesting before any recursive walk meets it.
TEST(ICalendarText, theWritersParserRefusesDeepNesting) {
  QByteArray deep = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 200000; ++i) deep += "BEGIN:X\r\n";
  for (int i = 0; i < 200000; ++i) deep += "END:X\r\n";
  deep += "END:VCALENDAR\r\n";
  EXPECT_EQ(detail::parseIcs(deep), nullptr);
  EXPECT_NE(detail::parseIcs(ics(event("a", "SUMMARY:A\nBEGIN:VALARM\nTRIGGER:-PT5M\nEND:VALARM"))), nullptr);
}
