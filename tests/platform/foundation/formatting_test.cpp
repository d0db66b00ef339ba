/*
 * Pins down the text DateFormatter produces for styles, templates, raw patterns, names and
 * ordinals in several locales. A formatter takes its locale, time zone and week rule from the
 * Calendar it is built with, so the locale tables build one per row through formatterFor() and
 * compare its output with literal text. Other tests hold the instant fixed and vary the zone or
 * week rule, or run formatters on six threads at once. The expected texts depend on the installed
 * locale data, so an update of that data can change them while the code stays the same.
 */
#include "platform/foundation/formatting.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "tests/support/environment.h"

using namespace foundation;
using Style = FormatStyle;

namespace {

const char* kBerlin = "Europe/Berlin";

DateFormatter formatterFor(const char* locale, const char* zone = kBerlin) {
  return DateFormatter(Calendar(QTimeZone(zone), QLocale(locale)));
}

// A Thursday evening, so that 12- and 24-hour clocks and padding differ.
Date evening() { return testsupport::dateIn("2026-03-05T21:07:09", kBerlin); }

std::string text(const QString& s) { return s.toStdString(); }

}  // namespace

// Date and time are also formatted together, because the date style decides how they are joined:
// in en_US Short and Medium use a comma, Long and Full use "at", for which de_DE has "um". The
// zone's short name depends on the locale as well: the same instant is GMT+1 in en_US, CET in
// en_GB and MEZ in de_DE.
TEST(DateFormatter, formatsEachStyleAsTheLocaleDoes) {
  struct Case {
    const char* locale;
    Style date;
    Style time;
    const char* expected;
  } const cases[] = {
      {"en_US", Style::None, Style::None, ""},
      {"en_US", Style::Short, Style::None, "3/5/26"},
      {"en_US", Style::Medium, Style::None, "Mar 5, 2026"},
      {"en_US", Style::Long, Style::None, "March 5, 2026"},
      {"en_US", Style::Full, Style::None, "Thursday, March 5, 2026"},
      {"en_US", Style::None, Style::Short, "9:07 PM"},
      {"en_US", Style::None, Style::Medium, "9:07:09 PM"},
      {"en_US", Style::None, Style::Long, "9:07:09 PM GMT+1"},
      {"en_US", Style::None, Style::Full, "9:07:09 PM Central European Standard Time"},
      {"en_US", Style::Short, Style::Short, "3/5/26, 9:07 PM"},
      {"en_US", Style::Medium, Style::Short, "Mar 5, 2026, 9:07 PM"},
      {"en_US", Style::Long, Style::Short, "March 5, 2026 at 9:07 PM"},
      {"en_US", Style::Full, Style::Full,
       "Thursday, March 5, 2026 at 9:07:09 PM Central European Standard Time"},
      {"en_GB", Style::None, Style::None, ""},
      {"en_GB", Style::Short, Style::None, "05/03/2026"},
      {"en_GB", Style::Medium, Style::None, "5 Mar 2026"},
      {"en_GB", Style::Long, Style::None, "5 March 2026"},
      {"en_GB", Style::Full, Style::None, "Thursday, 5 March 2026"},
      {"en_GB", Style::None, Style::Short, "21:07"},
      {"en_GB", Style::None, Style::Medium, "21:07:09"},
      {"en_GB", Style::None, Style::Long, "21:07:09 CET"},
      {"en_GB", Style::None, Style::Full, "21:07:09 Central European Standard Time"},
      {"en_GB", Style::Short, Style::Short, "05/03/2026, 21:07"},
      {"en_GB", Style::Medium, Style::Short, "5 Mar 2026, 21:07"},
      {"en_GB", Style::Long, Style::Short, "5 March 2026 at 21:07"},
      {"en_GB", Style::Full, Style::Full,
       "Thursday, 5 March 2026 at 21:07:09 Central European Standard Time"},
      {"de_DE", Style::None, Style::None, ""},
      {"de_DE", Style::Short, Style::None, "05.03.26"},
      {"de_DE", Style::Medium, Style::None, "05.03.2026"},
      {"de_DE", Style::Long, Style::None, "5. März 2026"},
      {"de_DE", Style::Full, Style::None, "Donnerstag, 5. März 2026"},
      {"de_DE", Style::None, Style::Short, "21:07"},
      {"de_DE", Style::None, Style::Medium, "21:07:09"},
      {"de_DE", Style::None, Style::Long, "21:07:09 MEZ"},
      {"de_DE", Style::None, Style::Full, "21:07:09 Mitteleuropäische Normalzeit"},
      {"de_DE", Style::Short, Style::Short, "05.03.26, 21:07"},
      {"de_DE", Style::Medium, Style::Short, "05.03.2026, 21:07"},
      {"de_DE", Style::Long, Style::Short, "5. März 2026 um 21:07"},
      {"de_DE", Style::Full, Style::Full,
       "Donnerstag, 5. März 2026 um 21:07:09 Mitteleuropäische Normalzeit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(formatterFor(c.locale).format(evening(), c.date, c.time)), c.expected)
        << c.locale << " " << int(c.date) << "/" << int(c.time);
  }
}

TEST(DateFormatter, formatsTemplatesInTheLocalesOrder) {
  struct Case {
    const char* locale;
    // Names the wanted fields; order and punctuation come from the locale, so "dMMMM" gives "March
    // 5" in en_US and "5. März" in de_DE.
    const char* skeleton;
    const char* expected;
    // The pattern the skeleton resolves to. MMMM on its own becomes LLLL, the standalone month
    // name, and j becomes h with AM or PM in en_US but HH in en_GB and de_DE. An explicit HH keeps
    // the 24-hour clock even in en_US.
    const char* pattern;
  } const cases[] = {
      {"en_US", "EEEE d MMMM", "Thursday, March 5", "EEEE, MMMM d"},
      {"en_US", "dMMMM", "March 5", "MMMM d"},
      {"en_US", "MMMM", "March", "LLLL"},
      {"en_US", "MMMM yyyy", "March 2026", "MMMM yyyy"},
      {"en_US", "jm", "9:07 PM", "h:mm a"},
      {"en_US", "eee d MMM  HH:mm", "Thu, Mar 5, 21:07", "EEE, MMM d, HH:mm"},
      {"en_US", "d", "5", "d"},
      {"en_GB", "EEEE d MMMM", "Thursday, 5 March", "EEEE, d MMMM"},
      {"en_GB", "dMMMM", "5 March", "d MMMM"},
      {"en_GB", "MMMM", "March", "LLLL"},
      {"en_GB", "MMMM yyyy", "March 2026", "MMMM yyyy"},
      {"en_GB", "jm", "21:07", "HH:mm"},
      {"en_GB", "eee d MMM  HH:mm", "Thu, 5 Mar, 21:07", "EEE, d MMM, HH:mm"},
      {"de_DE", "EEEE d MMMM", "Donnerstag, 5. März", "EEEE, d. MMMM"},
      {"de_DE", "dMMMM", "5. März", "d. MMMM"},
      {"de_DE", "MMMM", "März", "LLLL"},
      {"de_DE", "MMMM yyyy", "März 2026", "MMMM yyyy"},
      {"de_DE", "jm", "21:07", "HH:mm"},
      {"de_DE", "eee d MMM  HH:mm", "Do., 5. März, 21:07", "EEE, d. MMM, HH:mm"},
  };
  for (const auto& c : cases) {
    DateFormatter formatter = formatterFor(c.locale);
    EXPECT_EQ(text(formatter.formatTemplate(evening(), c.skeleton)), c.expected)
        << c.locale << " " << c.skeleton;
    EXPECT_EQ(text(formatter.patternForTemplate(c.skeleton)), c.pattern) << c.locale << " " << c.skeleton;
  }
}

TEST(DateFormatter, formatsInTheCalendarsZone) {
  // 29 March 2026: Berlin moves from 02:00 to 03:00; New York is already on summer time.
  Date afterTheJump = testsupport::dateIn("2026-03-29T03:00", kBerlin);
  EXPECT_EQ(text(formatterFor("en_GB").format(afterTheJump, Style::None, Style::Long)), "03:00:00 CEST");
  // 03:00 in Berlin is now UTC+2, so the instant is 01:00 UTC. New York, at UTC-4, still has 21:00
  // on the 28th: the day has to be worked out in the formatter's zone, not just the hour.
  EXPECT_EQ(text(formatterFor("en_US", "America/New_York").format(afterTheJump, Style::Medium, Style::Short)),
            "Mar 28, 2026, 9:00 PM");
  // Tokyo, at UTC+9, has 10:00 on the 29th. Unlike a template, the pattern is used as written,
  // without reordering for the locale.
  EXPECT_EQ(text(formatterFor("de_DE", "Asia/Tokyo").formatPattern(afterTheJump, "yyyyMMdd HH:mm")),
            "20260329 10:00");

  // Week numbers in a pattern follow the calendar's week rule.
  Calendar sundayFirst(QTimeZone(kBerlin), QLocale("de_DE"));
  // Weekday 1 is Sunday. 27 December 2026 is a Sunday, so it closes week 52 when weeks start on
  // Monday. When they start on Sunday and one day in the new year is enough, it opens the week
  // that reaches 2 January, which is week 1.
  sundayFirst.setFirstWeekday(1);
  sundayFirst.setMinimumDaysInFirstWeek(1);
  Date sunday = testsupport::dateIn("2026-12-27T12:00", kBerlin);
  EXPECT_EQ(text(formatterFor("de_DE").formatPattern(sunday, "w")), "52");
  EXPECT_EQ(text(DateFormatter(sundayFirst).formatPattern(sunday, "w")), "1");

  // Both overrides must be in place before DateFormatter() is built without a calendar: the
  // expected text has New York's hour and the German date form.
  testsupport::ScopedTimeZone zone("America/New_York");
  testsupport::ScopedLocale locale("de_DE");
  EXPECT_EQ(text(DateFormatter().format(afterTheJump, Style::Short, Style::Short)), "28.03.26, 21:00");
}

TEST(DateFormatter, namesWeekdaysAndMonths) {
  struct Case {
    const char* locale;
    NameWidth width;
    NameContext context;
    const char* weekdays;
    const char* months;
  } const cases[] = {
      {"en_US", NameWidth::Wide, NameContext::Standalone,
       "Sunday Monday Tuesday Wednesday Thursday Friday Saturday",
       "January February March April May June July August September October November December"},
      {"en_US", NameWidth::Short, NameContext::Standalone, "Sun Mon Tue Wed Thu Fri Sat",
       "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec"},
      {"en_US", NameWidth::Narrow, NameContext::Standalone, "S M T W T F S", "J F M A M J J A S O N D"},
      {"en_GB", NameWidth::Short, NameContext::Format, "Sun Mon Tue Wed Thu Fri Sat",
       "Jan Feb Mar Apr May Jun Jul Aug Sept Oct Nov Dec"},
      {"de_DE", NameWidth::Wide, NameContext::Standalone,
       "Sonntag Montag Dienstag Mittwoch Donnerstag Freitag Samstag",
       "Januar Februar März April Mai Juni Juli August September Oktober November Dezember"},
      // German abbreviations differ between a heading and the inside of a date.
      {"de_DE", NameWidth::Short, NameContext::Standalone, "So Mo Di Mi Do Fr Sa",
       "Jan Feb Mär Apr Mai Jun Jul Aug Sep Okt Nov Dez"},
      {"de_DE", NameWidth::Short, NameContext::Format, "So. Mo. Di. Mi. Do. Fr. Sa.",
       "Jan. Feb. März Apr. Mai Juni Juli Aug. Sept. Okt. Nov. Dez."},
      {"de_DE", NameWidth::Narrow, NameContext::Standalone, "S M D M D F S", "J F M A M J J A S O N D"},
  };
  for (const auto& c : cases) {
    DateFormatter formatter = formatterFor(c.locale);
    // The lists start with Sunday and January whatever day the locale's week begins on, so de_DE
    // gives Sonntag first too. A caller that lays out a week from Monday has to rotate them.
    EXPECT_EQ(text(formatter.weekdaySymbols(c.width, c.context).join(u' ')), c.weekdays) << c.locale;
    EXPECT_EQ(text(formatter.monthSymbols(c.width, c.context).join(u' ')), c.months) << c.locale;
  }
  // The script is part of the locale: Serbian in Latin and in Cyrillic letters.
  EXPECT_EQ(text(formatterFor("sr_Latn_RS").monthSymbols(NameWidth::Wide)[2]), "mart");
  EXPECT_EQ(text(formatterFor("sr_RS").monthSymbols(NameWidth::Wide)[2]), "март");
}

// English suffixes follow the last digit, except that numbers ending in 11, 12 or 13 take "th": 21
// gives 21st, but 111 gives 111th. Digits are grouped before the suffix is added, and a negative
// number carries the minus sign U+2212, not a hyphen.
TEST(DateFormatter, writesOrdinalsPerLocale) {
  struct Case {
    const char* locale;
    qint64 number;
    const char* expected;
  } const cases[] = {
      {"en_US", 1, "1st"},   {"en_US", 2, "2nd"},     {"en_US", 3, "3rd"},        {"en_US", 4, "4th"},
      {"en_US", 11, "11th"}, {"en_US", 12, "12th"},   {"en_US", 13, "13th"},      {"en_US", 21, "21st"},
      {"en_US", 22, "22nd"}, {"en_US", 111, "111th"}, {"en_US", 1000, "1,000th"}, {"en_US", -1, "\u22121st"},
      {"en_GB", 31, "31st"}, {"de_DE", 1, "1."},      {"de_DE", 22, "22."},       {"de_DE", 1000, "1.000."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(formatterFor(c.locale).ordinal(c.number)), c.expected) << c.locale << " " << c.number;
}

// No-break, narrow no-break and thin spaces become ordinary ones, while the tab and the en dash
// pass through: this is not a general clean-up of whitespace.
TEST(DateFormatter, plainSpacesReplaceOddOnes) {
  struct Case {
    const char16_t* raw;
    const char* plain;
  } const cases[] = {
      {u"9:07\u202FPM", "9:07 PM"},
      {u"9:07\u00A0PM", "9:07 PM"},
      {u"9:07\u2009\u2013\u200910:00", "9:07 \u2013 10:00"},
      {u"a\tb c", "a\tb c"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text(withPlainSpaces(QString::fromUtf16(c.raw))), c.plain);
}

TEST(DateFormatter, sharedFormattersGiveEachThreadItsOwnDate) {
  // ICU formatters keep the date being formatted inside them; threads racing
  // on one would print each other's dates.
  std::atomic<int> wrong{0};
  std::vector<std::unique_ptr<QThread>> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back(QThread::create([t, &wrong] {
      DateFormatter formatter = formatterFor("en_GB");
      for (int i = 0; i < 300; ++i) {
        // Days stay within 1 to 28, so each exists in February 2026. At equal i the threads are on
        // different days, for i = 0 on 1, 6, 11, 16, 21 and 26, so a date leaking from another
        // thread shows up as a wrong day.
        int day = 1 + (t * 5 + i) % 28;
        Date date = testsupport::dateIn(
            QStringLiteral("2026-02-%1T10:00").arg(day, 2, 10, QChar(u'0')).toLatin1(), kBerlin);
        if (formatter.formatPattern(date, "d") != QString::number(day)) ++wrong;
        if (formatter.formatTemplate(date, "dMMMM") != QStringLiteral("%1 February").arg(day)) ++wrong;
      }
    }));
    threads.back()->start();
  }
  // The wait has to come before the vector goes away, because a QThread must not be destroyed
  // while it runs, and the threads still write to wrong.
  for (auto& thread : threads) thread->wait();
  EXPECT_EQ(wrong.load(), 0);
}
