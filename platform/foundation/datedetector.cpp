// The date grammar behind foundation::firstDate.
#include <QDate>
#include <algorithm>

#include "platform/foundation/calendar.h"
#include "platform/foundation/textdetectors.h"

namespace foundation {

namespace {

// A half-open slice [begin, end) of the text plus what the grammar asks about it. Digits are
// counted from end - begin, and spaceBefore lets the grammar tell "5.30" from "5. 30".
struct Token {
  enum Kind { Word, Number, Symbol } kind;
  qsizetype begin, end;
  QString lower;  // words lower-cased, numbers and symbols as typed
  bool spaceBefore;
  bool capital = false;
  // Stays 0 for a longer run of digits. Nine digits reach at most 999999999, which fits an int,
  // and number() turns longer tokens away, so that 0 is not taken for a typed one.
  int value = 0;  // numbers of up to 9 digits
};

// Splits where the kind of character changes, so "5pm" becomes the number "5" and the word "pm"
// with spaceBefore false. Letters and digits gather into runs, while any other character is a
// symbol of its own. The start of the text counts as a space.
QList<Token> tokenize(const QString& text) {
  QList<Token> tokens;
  const qsizetype n = text.size();
  bool space = true;
  for (qsizetype i = 0; i < n;) {
    const QChar c = text[i];
    if (c.isSpace()) {
      space = true;
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    Token::Kind kind = Token::Symbol;
    // Only ASCII digits make a number; digits of other scripts fall through to one-character
    // symbols.
    if (c >= u'0' && c <= u'9') {
      kind = Token::Number;
      while (j < n && text[j] >= u'0' && text[j] <= u'9') ++j;
    } else if (c.isLetter()) {
      kind = Token::Word;
      while (j < n && text[j].isLetter()) ++j;
    }
    Token token{kind, i, j, text.sliced(i, j - i), space};
    if (kind == Token::Word) {
      // Read from the first letter as typed, before lower-casing loses it; weekdayNamed needs it
      // to tell "Sat" from "sat".
      token.capital = c.isUpper();
      token.lower = token.lower.toLower();
    }
    if (kind == Token::Number && j - i <= 9) token.value = token.lower.toInt();
    tokens.append(token);
    space = false;
    i = j;
  }
  return tokens;
}

// A wall-clock time; `exact` when the text fixes its half of the day (a designator, "Uhr",
// a 24-hour reading or a leading zero), `designator` when that was "am" or "pm".
struct Clock {
  int hour = 0, minute = 0;
  bool exact = false;
  bool pm = false, designator = false;
  bool strong = false;  // stands on its own (a designator or a colon); else needs "at" or company
  bool dotted = false;  // minutes after a full stop ("5.30")
};

// What one expression has said so far. A moment ("in 2 hours") excludes a day and a clock and can
// gain just a duration. `until` is set together with `clock`, and resolve prefers it to
// `duration`, which is in seconds with 0 for none.
struct Parts {
  std::optional<QDate> day;
  bool evening = false;  // "tonight"
  std::optional<Date> moment;
  std::optional<Clock> clock;
  std::optional<Clock> until;
  double duration = 0;
  // Set when an hour was moved to the second half of the day by inference, not because the text
  // said so at that hour.
  bool eveningByContext = false;
};

// A recursive-descent parser over the token list. The parsing methods take a token position and
// return the position after what they read, or nothing when it does not fit, so alternatives can
// be tried in turn from the same place. An object serves one text and one "now".
class Grammar {
 public:
  Grammar(const QString& text, Date now, const QTimeZone& zone, const QLocale& locale)
      : tokens_(tokenize(text)), calendar_(zone, locale), now_(now), locale_(locale) {
    // "Today" and the minutes since midnight are taken once, in the caller's zone, so that all
    // parts of an expression are measured from the same day.
    const DateComponents c = calendar_.components(now);
    today_ = QDate(c.year, c.month, c.day);
    nowMinutes_ = c.hour * 60 + c.minute;
  }

  // Tries each word start from left to right and returns the first expression that also resolves,
  // so a false start such as a lone "on" just moves the search along.
  std::optional<DateMatch> first() {
    for (qsizetype s = 0; s < tokens_.size(); ++s) {
      if (!startsAWord(s)) continue;
      if (std::optional<DateMatch> match = expressionAt(s)) return match;
    }
    return std::nullopt;
  }

 private:
  using Pos = qsizetype;

  // Guards the upper end only: looking ahead past the last token is fine, but a caller that looks
  // back must check for position 0 itself.
  const Token* at(Pos i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }
  bool word(Pos i, QStringView w) const {
    const Token* t = at(i);
    return t && t->kind == Token::Word && t->lower == w;
  }
  // `s` is a set of alternatives, not a sequence: u"/.-" matches any one of the three.
  bool symbol(Pos i, QStringView s) const {
    const Token* t = at(i);
    return t && t->kind == Token::Symbol && s.contains(t->lower);
  }
  bool glued(Pos i) const { return at(i) && !tokens_[i].spaceBefore; }
  // The limit is on digits typed, not on the value, so "007" has three digits and fails a limit of
  // two.
  const Token* number(Pos i, int maxDigits = 9) const {
    const Token* t = at(i);
    return t && t->kind == Token::Number && t->end - t->begin <= maxDigits ? t : nullptr;
  }

  // Keeps a match from starting inside something longer: in "v5pm" the "5" is glued to a letter
  // and refused, while "(5pm" may start after the bracket.
  bool startsAWord(Pos s) const {
    if (s == 0 || tokens_[s].spaceBefore) return true;
    const Token& before = tokens_[s - 1];
    return before.kind == Token::Symbol && QStringView(u"([{\"',").contains(before.lower);
  }
  // `e` is the position after the part. Closing punctuation may follow, but not with more text
  // glued behind it: "5pm." ends here, whereas "14:30" in "14:30:15" does not, because the colon
  // leads on to a number.
  bool endsAWord(Pos e) const {
    const Token* next = at(e);
    if (!next || next->spaceBefore) return true;
    if (next->kind != Token::Symbol || !QStringView(u".,;:!?)]}\"'").contains(next->lower)) return false;
    const Token* after = at(e + 1);
    return !(after && !after->spaceBefore && after->kind != Token::Symbol);
  }

  // Collects parts for as long as they follow one another. For "on Friday, at 5pm" it skips "on",
  // reads the day, skips the comma and reads the clock. The matched range runs from `s`, so it
  // includes the leading "on".
  std::optional<DateMatch> expressionAt(Pos s) {
    Pos i = s;
    if (word(i, u"on") || word(i, u"by") || word(i, u"due")) ++i;
    Parts parts;
    Pos end = -1;
    bool first = true;
    while (true) {
      // The connector is skipped on a separate position; `i` and `end` move only once a part
      // follows, so a trailing comma or "and" stays outside the range.
      Pos j = i;
      if (!first && symbol(j, u",")) ++j;
      if (!first && (word(j, u"on") || word(j, u"and"))) ++j;
      std::optional<Pos> next = partAt(j, parts, first);
      if (!next || !endsAWord(*next)) break;
      end = *next;
      i = *next;
      first = false;
    }
    if (end < 0) return std::nullopt;
    std::optional<DateMatch> match = resolve(parts);
    if (!match) return std::nullopt;
    match->range = {tokens_[s].begin, tokens_[end - 1].end - tokens_[s].begin};
    return match;
  }

  // One part at i added to `parts`, or nothing when none fits or it says what is said already.
  std::optional<Pos> partAt(Pos i, Parts& parts, bool first) {
    // Once the moment is known, a day or a clock could only contradict it, so just a length may
    // follow.
    if (parts.moment) return duration(i, parts);
    // Ranges come before single times: time() would take "3pm" out of "3pm to 5pm", and with the
    // clock set the end would no longer be looked for.
    if (!parts.clock) {
      if (std::optional<Pos> e = range(i, parts, first)) return e;
    }
    if (!parts.day && !parts.moment) {
      // The day parsers write into what they are given, so they work on a copy. In "5pm in 2
      // hours" the second part yields a moment, which is dropped here without disturbing the clock
      // already read.
      Parts trial = parts;
      if (std::optional<Pos> e = day(i, trial)) {
        if (!(trial.moment && parts.clock)) {
          parts = trial;
          return e;
        }
      }
    }
    if (!parts.clock) {
      if (std::optional<Pos> e = time(i, parts, first)) return e;
    }
    // A length alone is no date, so "for 2 hours" counts only after another part.
    if (!first && parts.duration == 0 && !parts.until) return duration(i, parts);
    return std::nullopt;
  }

  // --- days

  std::optional<Pos> day(Pos i, Parts& parts) {
    if (word(i, u"today")) return setDay(parts, today_, i + 1);
    if (word(i, u"tonight")) {
      parts.evening = true;
      return setDay(parts, today_, i + 1);
    }
    if (word(i, u"tomorrow")) return setDay(parts, today_.addDays(1), i + 1);
    if (word(i, u"yesterday")) return setDay(parts, today_.addDays(-1), i + 1);
    Pos j = word(i, u"the") ? i + 1 : i;
    if (word(j, u"day") && word(j + 1, u"after") && word(j + 2, u"tomorrow"))
      return setDay(parts, today_.addDays(2), j + 3);
    // Means the first day of the following week, found through the calendar's own start of the
    // week.
    if (word(i, u"next") && word(i + 1, u"week")) {
      const Date startOfWeek = calendar_.startOfWeek(now_);
      const DateComponents c = calendar_.components(calendar_.addingDays(startOfWeek, 7));
      return setDay(parts, QDate(c.year, c.month, c.day), i + 2);
    }
    // addMonths shortens the day where needed (31 January gives the last day of February); that
    // does no harm, since the day is replaced by the 1st.
    if (word(i, u"next") && word(i + 1, u"month")) {
      const QDate next = today_.addMonths(1);
      return setDay(parts, QDate(next.year(), next.month(), 1), i + 2);
    }
    if (std::optional<Pos> e = weekday(i, parts)) return e;
    if (std::optional<Pos> e = relative(i, parts)) return e;
    if (std::optional<Pos> e = numericDate(i, parts)) return e;
    if (std::optional<Pos> e = namedDate(i, parts)) return e;
    return ordinalDay(i, parts);
  }

  // The gate for all day parsers: an impossible date such as 30 February, or the null date from
  // nextOccurrence, is refused here, so they need not check for themselves.
  static std::optional<Pos> setDay(Parts& parts, QDate date, Pos end) {
    if (!date.isValid()) return std::nullopt;
    parts.day = date;
    return end;
  }

  // Abbreviations that are also words ("sat", "sun", "wed") count when capitalised or after
  // "next", "this" or "on".
  int weekdayNamed(const Token* t, bool introduced) const {
    // Returns 1 for Monday to 7 for Sunday, matching QDate::dayOfWeek, and 0 for no weekday.
    if (!t || t->kind != Token::Word) return 0;
    if (t->lower.size() <= 5 && !t->capital && !introduced) {
      static const QStringView words[] = {u"sat", u"sun", u"wed", u"mon", u"tue", u"thu", u"fri"};
      if (std::find(std::begin(words), std::end(words), t->lower) != std::end(words)) return 0;
    }
    static const QStringView full[] = {u"monday", u"tuesday",  u"wednesday", u"thursday",
                                       u"friday", u"saturday", u"sunday"};
    // English names and their three-letter forms count under any locale; the locale's own long
    // names are accepted as well.
    for (int d = 0; d < 7; ++d) {
      if (t->lower == full[d] || t->lower == full[d].first(3)) return d + 1;
      if (t->lower == locale_.dayName(d + 1, QLocale::LongFormat).toLower()) return d + 1;
    }
    if (t->lower == u"tues" || t->lower == u"tue") return 2;
    if (t->lower == u"thur" || t->lower == u"thurs") return 4;
    return 0;
  }

  std::optional<Pos> weekday(Pos i, Parts& parts) {
    const bool next = word(i, u"next");
    const Pos j = next || word(i, u"this") ? i + 1 : i;
    // expressionAt may already have stepped over "on", so it is looked for behind `i`; the i > 0
    // test is needed because word() does not guard against negative positions.
    const bool introduced = j > i || (i > 0 && word(i - 1, u"on"));
    const int target = weekdayNamed(at(j), introduced);  // 1 = Monday, as QDate counts
    if (!target) return std::nullopt;
    Pos e = j + 1;
    // Takes the stop of an abbreviation such as "Fri." into the match, so that a time may follow
    // it.
    if (tokens_[j].lower.size() <= 5 && symbol(e, u".") && glued(e)) ++e;
    // Days until the weekday, 0 to 6. On a Wednesday, Monday gives (1 - 3 + 7) % 7 = 5. The
    // weekday of today gives 0 and means today, unless "next" makes it a week later.
    int ahead = (target - today_.dayOfWeek() + 7) % 7;
    if (next && ahead == 0) ahead = 7;
    return setDay(parts, today_.addDays(ahead), e);
  }

  // "in 3 days", "in a week", "in 2 hours"
  std::optional<Pos> relative(Pos i, Parts& parts) {
    if (!word(i, u"in")) return std::nullopt;
    int count = 0;
    // Five digits bound the arithmetic; a result beyond the year 9999 is turned away later by
    // resolve.
    if (const Token* n = number(i + 1, 5)) {
      count = n->value;
    } else if (word(i + 1, u"a") || word(i + 1, u"an")) {
      count = 1;
    } else {
      return std::nullopt;
    }
    const Token* unit = at(i + 2);
    if (!unit || unit->kind != Token::Word) return std::nullopt;
    const QString& u = unit->lower;
    if (u == u"day" || u == u"days") return setDay(parts, today_.addDays(count), i + 3);
    if (u == u"week" || u == u"weeks") return setDay(parts, today_.addDays(7LL * count), i + 3);
    if (u == u"month" || u == u"months") return setDay(parts, today_.addMonths(count), i + 3);
    double seconds = 0;
    if (u == u"hour" || u == u"hours" || u == u"hr" || u == u"hrs")
      seconds = 3600.0 * count;
    else if (u == u"minute" || u == u"minutes" || u == u"min" || u == u"mins")
      seconds = 60.0 * count;
    else
      return std::nullopt;
    // Hours and minutes count from the exact present and fix a moment, while the longer units
    // above count from today's date and leave the time open.
    parts.moment = now_ + seconds;
    return i + 3;
  }

  // The date of a month and day in the given year, or the next time it comes.
  QDate nextOccurrence(int month, int dayOfMonth, std::optional<int> year) const {
    // A stated year is taken as it is, even if the date has passed; setDay still refuses one that
    // does not exist.
    if (year) return QDate(*year, month, dayOfMonth);
    // Eight years ahead covers 29 February at its rarest: from 1 March 2096 the next one comes in
    // 2104, as 2100 is no leap year. A day that no year has, such as 31 April, ends in the null
    // date.
    for (int y = today_.year(); y <= today_.year() + 8; ++y) {
      const QDate date(y, month, dayOfMonth);
      if (date.isValid() && date >= today_) return date;
    }
    return {};
  }

  // "27" becomes 2027 and "2027" stays; one or three digits, or four starting with 0, are no year.
  static std::optional<int> yearOf(const Token* t) {
    if (!t) return std::nullopt;
    const qsizetype digits = t->end - t->begin;
    if (digits == 4 && t->value >= 1000) return t->value;
    if (digits == 2) return 2000 + t->value;
    return std::nullopt;
  }

  // Reads the order off the locale's short format: "dd.MM.yy" has d before M and gives true,
  // "M/d/yy" gives false.
  bool dayFirst() const {
    const QString format = locale_.dateFormat(QLocale::ShortFormat);
    return format.indexOf(u'd') < format.indexOf(u'M');
  }

  // The separator decides the reading: a dash requires the full year-month-day form, a stop puts
  // the day first, and a slash follows the locale. Under a month-first locale "3/4" is 4 March,
  // under a day-first one 3 April.
  std::optional<Pos> numericDate(Pos i, Parts& parts) {
    const Token* a = number(i, 4);
    if (!a || !symbol(i + 1, u"/.-") || !glued(i + 1)) return std::nullopt;
    const Token* b = glued(i + 2) ? number(i + 2, 2) : nullptr;
    if (!b) return std::nullopt;
    const QString separator = tokens_[i + 1].lower;
    // The second separator must equal the first, and everything must be glued together, for a
    // third number to belong to the date.
    const bool third = symbol(i + 3, separator) && glued(i + 3) && glued(i + 4) && number(i + 4, 4);
    const Token* c = third ? at(i + 4) : nullptr;
    if (separator == u"-") {  // 2027-03-14 only
      // Without all three fields it is refused, which leaves "3-5" to be read as a range of hours.
      if (a->end - a->begin != 4 || !c || c->end - c->begin > 2) return std::nullopt;
      return setDay(parts, QDate(a->value, b->value, c->value), i + 5);
    }
    if (a->end - a->begin > 2) return std::nullopt;
    std::optional<int> year;
    if (c) {
      year = yearOf(c);
      if (!year) return std::nullopt;
    }
    Pos e = c ? i + 5 : i + 3;
    int dayOfMonth = b->value, month = a->value;
    if (separator == u".") {
      // "14.3." or "14.3.2027": day first; "4.12" alone is a time or a room, not a date.
      dayOfMonth = a->value;
      month = b->value;
      if (!c) {
        if (!symbol(e, u".") || !glued(e)) return std::nullopt;
        ++e;
      }
    } else if (dayFirst()) {
      std::swap(dayOfMonth, month);
    }
    // The order is not swapped to make a date fit: "14/3" under a month-first locale has month 14
    // and is refused.
    if (month < 1 || month > 12) return std::nullopt;
    return setDay(parts, nextOccurrence(month, dayOfMonth, year), e);
  }

  // Returns 1 to 12, or 0 for no month. English names count under any locale, next to the locale's
  // long names.
  int monthNamed(const Token* t) const {
    if (!t || t->kind != Token::Word) return 0;
    static const QStringView full[] = {u"january",   u"february", u"march",    u"april",
                                       u"may",       u"june",     u"july",     u"august",
                                       u"september", u"october",  u"november", u"december"};
    for (int m = 0; m < 12; ++m) {
      if (t->lower == full[m] || (t->lower.size() == 3 && t->lower == full[m].first(3))) return m + 1;
      if (t->lower == locale_.monthName(m + 1, QLocale::LongFormat).toLower()) return m + 1;
    }
    if (t->lower == u"sept") return 9;
    return 0;
  }

  // After a day number: "st", "nd", "rd", "th" glued to it, or a German full stop.
  Pos afterDayNumber(Pos j) const {
    // Returns `j` unchanged when nothing belongs to the number; ordinalDay relies on that to see
    // that no suffix was there.
    if (glued(j) && (word(j, u"st") || word(j, u"nd") || word(j, u"rd") || word(j, u"th"))) return j + 1;
    if (glued(j) && symbol(j, u".") && monthNamed(at(j + 1))) return j + 1;
    return j;
  }

  // `j` is the month name itself. A stop is swallowed after a name of up to four letters, as in
  // "Sept."; after a longer one it is left as punctuation.
  Pos afterMonthName(Pos j) const {
    if (tokens_[j].lower.size() <= 4 && symbol(j + 1, u".") && glued(j + 1)) return j + 2;
    return j + 1;
  }

  // "March 14", "March 14th, 2027", "14 March", "14th of March 2027"
  std::optional<Pos> namedDate(Pos i, Parts& parts) {
    int month = monthNamed(at(i)), dayOfMonth = 0;
    Pos e = 0;
    if (month) {
      const Pos j = afterMonthName(i);
      const Token* d = number(j, 2);
      if (!d) return std::nullopt;
      dayOfMonth = d->value;
      e = afterDayNumber(j + 1);
    } else if (const Token* d = number(i, 2)) {
      dayOfMonth = d->value;
      Pos j = afterDayNumber(i + 1);
      if (word(j, u"of")) ++j;
      month = monthNamed(at(j));
      if (!month) return std::nullopt;
      e = afterMonthName(j);
    } else {
      return std::nullopt;
    }
    std::optional<int> year;
    // The comma is consumed only along with a year. In "March 14, 5pm" the 5 is not four digits
    // long, so `e` stays before the comma and expressionAt steps over it to reach the time.
    Pos y = symbol(e, u",") ? e + 1 : e;
    if (const Token* t = number(y, 4); t && t->end - t->begin == 4 && !symbol(y + 1, u":.")) {
      year = t->value;
      e = y + 1;
    }
    return setDay(parts, nextOccurrence(month, dayOfMonth, year), e);
  }

  // "the 14th": this month when it is still to come, else the next month that has it.
  std::optional<Pos> ordinalDay(Pos i, Parts& parts) {
    if (!word(i, u"the")) return std::nullopt;
    const Token* d = number(i + 1, 2);
    const Pos e = d ? afterDayNumber(i + 2) : i;
    // A suffix is required, so "the 14 people" is no date: `e` is still i + 2 when none was read.
    // A stop before a month name does not count as a suffix either.
    if (!d || e == i + 2 || symbol(e - 1, u".")) return std::nullopt;
    // Only year and month are used from addMonths. On 10 April "the 31st" skips April, which has
    // no such day, and gives 31 May; a number like 45 fits no month and gives nothing.
    for (int ahead = 0; ahead < 12; ++ahead) {
      const QDate month = today_.addMonths(ahead);
      const QDate date(month.year(), month.month(), d->value);
      if (date.isValid() && date >= today_) return setDay(parts, date, e);
    }
    return std::nullopt;
  }

  // --- times

  // A clock at i: "5pm", "5 pm", "5 p.m.", "17:30", "5.30", "10 Uhr", "noon", "midnight", or a
  // bare hour (not strong).
  std::optional<std::pair<Clock, Pos>> clock(Pos i) const {
    if (word(i, u"noon") || word(i, u"midday"))
      return std::pair{Clock{12, 0, true, true, false, true}, i + 1};
    // Hour 24 is the end of the named day, not its start. It lies after any time of today, so a
    // bare "midnight" is the coming one.
    if (word(i, u"midnight")) return std::pair{Clock{24, 0, true, false, false, true}, i + 1};
    const Token* h = number(i, 2);
    if (!h || h->value > 24) return std::nullopt;
    Clock c{h->value, 0};
    // "17", "0" and "05" can be read one way only; a plain "5" stays open, so that range() or
    // "tonight" may move it to the afternoon.
    c.exact = h->value == 0 || h->value > 12 || h->lower.startsWith(u'0');
    Pos j = i + 1;
    if (symbol(j, u":.") && glued(j) && glued(j + 1)) {
      const Token* m = number(j + 1, 2);
      if (!m || m->end - m->begin != 2 || m->value > 59) return std::nullopt;
      c.minute = m->value;
      c.strong = tokens_[j].lower == u":";
      c.dotted = !c.strong;
      j += 2;
    } else if (symbol(j, u":.") && glued(j) && number(j + 1)) {
      return std::nullopt;  // "2.0", "4.123"
    }
    if (word(j, u"am") || word(j, u"pm") || word(j, u"a") || word(j, u"p")) {
      const bool pm = tokens_[j].lower.startsWith(u'p');
      Pos e = j + 1;
      if (tokens_[j].lower.size() == 1) {  // "a.m.", "p.m."
        if (!(symbol(e, u".") && glued(e) && word(e + 1, u"m") && glued(e + 1))) return std::nullopt;
        e += 2;
        if (symbol(e, u".") && glued(e)) ++e;
      }
      if (c.hour < 1 || c.hour > 12) return std::nullopt;
      // 12 wraps to 0 before the half is added: 12 am gives 0, 12 pm gives 12 and 5 pm gives 17.
      c.hour = c.hour % 12 + (pm ? 12 : 0);
      c.exact = c.strong = c.designator = true;
      c.pm = pm;
      return std::pair{c, e};
    }
    if (word(j, u"uhr")) {
      c.exact = c.strong = true;
      return std::pair{c, j + 1};
    }
    if (c.hour == 24 && c.minute > 0) return std::nullopt;
    return std::pair{c, j};
  }

  std::optional<Pos> time(Pos i, Parts& parts, bool first) {
    // An introducing word lets a weak clock through: "at 5" is a time, while the 5 in "tomorrow 5"
    // is not.
    const bool after = word(i, u"at") || word(i, u"um") || symbol(i, u"@");
    std::optional<std::pair<Clock, Pos>> c = clock(after ? i + 1 : i);
    if (!c) return std::nullopt;
    // "Room 4.12" and "14 people" are no times; "tomorrow 9.30" is.
    if (!c->first.strong && !after && (first || !c->first.dotted)) return std::nullopt;
    parts.clock = c->first;
    return c->second;
  }

  // "from 3 to 5pm", "3-5pm", "15:00–17:00", "10am until noon"
  std::optional<Pos> range(Pos i, Parts& parts, bool first) {
    const bool from = word(i, u"from") || word(i, u"between");
    const Pos j = from ? i + 1 : word(i, u"at") ? i + 1 : i;
    std::optional<std::pair<Clock, Pos>> a = clock(j);
    if (!a) return std::nullopt;
    Pos k = a->second;
    const bool dash = symbol(k, u"-–");
    if (!(dash || word(k, u"to") || word(k, u"until") || word(k, u"till") || word(k, u"and")))
      return std::nullopt;
    // "and" joins two times only after "between"; elsewhere it may join unrelated numbers.
    if (word(k, u"and") && !word(i, u"between")) return std::nullopt;
    std::optional<std::pair<Clock, Pos>> b = clock(k + 1);
    if (!b) return std::nullopt;
    // Two bare numbers need "from" or "between". An opening range is held to more: its start must
    // be strong or its end carry am or pm, so "3-5pm" passes and "3-5:30" does not.
    if (!from && !a->first.strong && !b->first.strong) return std::nullopt;
    if (first && !from && !a->first.strong && !b->first.designator) return std::nullopt;
    Clock start = a->first;
    if (b->first.designator && !start.designator && !start.exact) {
      // "3-5pm" and "11-1pm": the start takes the end's half when it comes before the end.
      const int inHalf = start.hour % 12 + (b->first.pm ? 12 : 0);
      // For "3-5pm" inHalf is 15, not after 17, and is kept. For "11-1pm" it is 23, after 13, so
      // the start takes the other half and becomes 11. Likewise "10-2am" starts at 22, and resolve
      // puts its end on the next day.
      start.hour = inHalf <= b->first.hour ? inHalf : start.hour % 12 + (b->first.pm ? 0 : 12);
      // Marked as settled, so that resolve does not shift the hour again for "tonight".
      start.exact = true;
      parts.eveningByContext = start.hour > 12;
    }
    parts.clock = start;
    parts.until = b->first;
    return b->second;
  }

  // "for 2 hours", "for an hour", "for 90 minutes"
  std::optional<Pos> duration(Pos i, Parts& parts) {
    // In "half an hour" `j` is moved to the article, so that in all three forms the unit is the
    // token after `j`.
    if (!word(i, u"for")) return std::nullopt;
    Pos j = i + 1;
    double count = 0;
    if (const Token* n = number(j, 4)) {
      count = n->value;
    } else if (word(j, u"half") && (word(j + 1, u"an") || word(j + 1, u"a"))) {
      count = 0.5;
      ++j;
    } else if (word(j, u"an") || word(j, u"a")) {
      count = 1;
    } else {
      return std::nullopt;
    }
    const Token* unit = at(j + 1);
    if (!unit || unit->kind != Token::Word) return std::nullopt;
    const QString& u = unit->lower;
    if (u == u"hour" || u == u"hours" || u == u"hr" || u == u"hrs" || u == u"h")
      parts.duration = count * 3600;
    else if (u == u"minute" || u == u"minutes" || u == u"min" || u == u"mins")
      parts.duration = count * 60;
    else
      return std::nullopt;
    // Zero stands for "no duration" in Parts, so "for 0 minutes" is refused.
    if (parts.duration <= 0) return std::nullopt;
    return j + 2;
  }

  // --- the moment

  Date wallClock(QDate day, int minutes) const {
    // `minutes` counts from midnight and may be 1440, which becomes hour 24. The time is passed as
    // hour and minute fields, not as seconds added to midnight, since a day may have 23 or 25
    // hours.
    DateComponents c;
    c.year = day.year();
    c.month = day.month();
    c.day = day.day();
    c.hour = minutes / 60;
    c.minute = minutes % 60;
    return calendar_.date(c);
  }

  static int minutesOf(const Clock& c) { return c.hour * 60 + c.minute; }

  // Turns the parts into a date, filling in what was left unsaid; nothing comes back when neither
  // a moment, a day nor a clock was read.
  std::optional<DateMatch> resolve(Parts& parts) const {
    DateMatch match;
    if (parts.moment) {
      match.date = *parts.moment;
      match.hasTime = true;
      match.duration = parts.duration;
      return match;
    }
    if (!parts.day && !parts.clock) return std::nullopt;
    // "tonight at 8" becomes 20:00, while "tonight at 8am" is exact and keeps its hour.
    if (parts.clock && parts.evening && !parts.clock->exact && parts.clock->hour < 12) {
      parts.clock->hour += 12;
      parts.eveningByContext = true;
    }
    std::optional<int> minutes;
    if (parts.clock)
      minutes = minutesOf(*parts.clock);
    else if (parts.evening)
      minutes = 20 * 60;
    QDate day;
    if (parts.day) {
      day = *parts.day;
    } else {
      // With no day there must be a clock, so `minutes` is set here. A time that is not later than
      // the current minute means tomorrow: at 17:00, "5pm" compares 1020 with 1020 and moves on.
      day = *minutes > nowMinutes_ ? today_ : today_.addDays(1);
    }
    if (day.year() < 1 || day.year() > 9999) return std::nullopt;
    match.hasTime = minutes.has_value();
    // A day without a time is placed at noon, and hasTime tells the caller that the hour was not
    // in the text.
    match.date = wallClock(day, minutes.value_or(12 * 60));
    match.eveningByContext = parts.eveningByContext;
    if (parts.until) {
      int endMinutes = minutesOf(*parts.until);
      QDate endDay = day;
      // An end at or before the start belongs to the next day: "22:00-2:00" has 120 against 1320
      // and lasts four hours on an ordinary night. The length is the difference of two moments, so
      // a clock change in between is counted.
      if (endMinutes <= *minutes) endDay = endDay.addDays(1);
      match.duration = wallClock(endDay, endMinutes) - match.date;
    } else {
      match.duration = parts.duration;
    }
    return match;
  }

  QList<Token> tokens_;
  Calendar calendar_;
  Date now_;
  QLocale locale_;
  QDate today_;
  int nowMinutes_ = 0;
};

}  // namespace

// Each call builds a fresh Grammar and keeps nothing afterwards. The result depends on `now`,
// `zone` and `locale` as well as on the text, as relative words and dates without a year are
// worked out from them.
std::optional<DateMatch> firstDate(const QString& text, Date now, const QTimeZone& zone,
                                   const QLocale& locale) {
  return Grammar(text, now, zone, locale).first();
}

}  // namespace foundation
