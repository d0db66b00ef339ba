/*
 * Reads iCalendar bytes into a tree of components, lets callers edit it, and writes it back.
 * parseIcs first joins folded lines, then nests the components with a stack. Each line read keeps
 * its raw bytes beside its unfolded text; serialize prefers the raw bytes, so untouched parts come
 * out exactly as they were, and folds only lines without them. Lines and child components share
 * one ordered list of entries, in which an entry holds one or the other, so edits have to respect
 * that order.
 */
#include "platform/calendarstore/ics.h"

#include <QDateTime>

#include "platform/calendarstore/internal.h"

namespace calendarstore::detail {

namespace {

// Counts open components, the outermost included: a BEGIN inside 16 open ones makes parseIcs
// refuse the data.
constexpr size_t kMaxDepth = 16;

// Where the value starts: the first colon outside a quoted parameter value.
qsizetype valueColon(const QByteArray& text) {
  // A colon in a quoted value, as in CN="Room: 2", is passed over. A quote left open hides the
  // later colons, so the result is -1, as for a line with no colon.
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == ':') return i;
  }
  return -1;
}

// The parameters as written ("NAME=value"), quotes kept.
QList<QByteArray> parameterList(const QByteArray& text) {
  QList<QByteArray> out;
  const qsizetype colon = valueColon(text);
  const QByteArray head = colon < 0 ? text : text.left(colon);
  bool quoted = false;
  // -1 means that the property name is still being passed; the first semicolon outside quotes
  // starts the first parameter.
  qsizetype from = -1;
  for (qsizetype i = 0; i <= head.size(); ++i) {
    // An imagined semicolon after the end closes the last parameter:
    // DTSTART;TZID=Europe/Berlin;X=1 gives TZID=Europe/Berlin and X=1.
    const char c = i < head.size() ? head[i] : ';';
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      if (from >= 0) out.append(head.mid(from, i - from));
      from = i + 1;
    }
  }
  return out;
}

QByteArray unquote(QByteArray v) {
  // The size check keeps a lone quote, which both starts and ends with one, as it is.
  if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) return v.mid(1, v.size() - 2);
  return v;
}

bool isBlank(const QByteArray& line) { return line.trimmed().isEmpty(); }

}  // namespace

// Upper-cased here, while first, all and set compare without changing case, so they must be given
// names in upper case.
QByteArray ContentLine::name() const {
  qsizetype end = 0;
  while (end < text.size() && text[end] != ';' && text[end] != ':') ++end;
  return text.left(end).trimmed().toUpper();
}

// Empty both for an empty value and for a line without a colon. Escapes such as \n are left in
// place.
QByteArray ContentLine::value() const {
  const qsizetype colon = valueColon(text);
  return colon < 0 ? QByteArray() : text.mid(colon + 1);
}

// The first match wins. nullopt means that the parameter is absent, which differs from one present
// with an empty value.
std::optional<QByteArray> ContentLine::parameter(const QByteArray& wanted) const {
  for (const QByteArray& p : parameterList(text)) {
    const qsizetype eq = p.indexOf('=');
    if (eq > 0 && p.left(eq).trimmed().toUpper() == wanted.toUpper()) return unquote(p.mid(eq + 1));
  }
  return std::nullopt;
}

// Replaces the first match where it stands, drops repeats, and appends the parameter if it was
// absent; an empty `newValue` removes it. `newValue` is inserted as given, so a value that needs
// quotes must already have them.
ContentLine ContentLine::withParameter(const QByteArray& wanted, const QByteArray& newValue) const {
  QByteArray out = name();
  bool done = false;
  for (const QByteArray& p : parameterList(text)) {
    const qsizetype eq = p.indexOf('=');
    if (eq > 0 && p.left(eq).trimmed().toUpper() == wanted.toUpper()) {
      if (!done && !newValue.isEmpty()) out += ';' + wanted + '=' + newValue;
      done = true;
      continue;
    }
    out += ';' + p;
  }
  if (!done && !newValue.isEmpty()) out += ';' + wanted + '=' + newValue;
  return ContentLine(out + ':' + value());
}

ContentLine ContentLine::withValue(const QByteArray& newValue) const {
  const qsizetype colon = valueColon(text);
  return ContentLine((colon < 0 ? text : text.left(colon)) + ':' + newValue);
}

std::shared_ptr<IcsComponent> IcsComponent::clone() const {
  auto copy = std::make_shared<IcsComponent>(kind);
  copy->begin = begin;
  copy->end = end;
  // Children are cloned too: copying the pointer alone would let an edit of the copy change the
  // original.
  for (const Entry& e : entries) copy->entries.push_back({e.line, e.child ? e.child->clone() : nullptr});
  return copy;
}

// The pointer leads into `entries`, so it must not be kept across a call that adds or removes
// entries.
const ContentLine* IcsComponent::first(const QByteArray& name) const {
  for (const Entry& e : entries) {
    if (e.line && e.line->name() == name) return &*e.line;
  }
  return nullptr;
}

QList<const ContentLine*> IcsComponent::all(const QByteArray& name) const {
  QList<const ContentLine*> out;
  for (const Entry& e : entries) {
    if (e.line && e.line->name() == name) out.append(&*e.line);
  }
  return out;
}

void IcsComponent::set(const QByteArray& name, const QList<QByteArray>& lines) {
  QList<ContentLine> made;
  for (const QByteArray& l : lines) made.append(ContentLine(l));
  set(name, made);
}

// New lines take the place of the first one removed, so a property keeps its position in the file;
// an empty list just deletes it. Nothing checks that the new lines bear `name`.
void IcsComponent::set(const QByteArray& name, const QList<ContentLine>& lines) {
  std::optional<size_t> at;
  for (size_t i = 0; i < entries.size();) {
    if (entries[i].line && entries[i].line->name() == name) {
      if (!at) at = i;
      // `i` stays put, as the next entry has moved into this slot.
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // A property that was not there goes before the first child component, so that properties stay
  // ahead of the nested components.
  if (!at) {
    at = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].child) {
        at = i;
        break;
      }
    }
  }
  std::vector<Entry> inserted;
  for (const ContentLine& l : lines) inserted.push_back({l, nullptr});
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(*at), inserted.begin(), inserted.end());
}

// Direct children only; an empty `wanted` matches them all. The pointers are shared with the tree,
// so changes made through them show up in it.
std::vector<std::shared_ptr<IcsComponent>> IcsComponent::children(const QByteArray& wanted) const {
  std::vector<std::shared_ptr<IcsComponent>> out;
  for (const Entry& e : entries) {
    if (e.child && (wanted.isEmpty() || e.child->kind == wanted)) out.push_back(e.child);
  }
  return out;
}

// Matches by identity, not content. `child` must not be null: entries that hold a line have a null
// child and would match too.
void IcsComponent::removeChild(const IcsComponent* child) {
  std::erase_if(entries, [&](const Entry& e) { return e.child.get() == child; });
}

void IcsComponent::addChild(std::shared_ptr<IcsComponent> child) {
  // After the last component of the same kind, so a file keeps its grouping.
  size_t at = entries.size();
  // The test runs before the decrement, so the unsigned index can reach 0 without wrapping. If no
  // child has the same kind, the new one goes at the end.
  for (size_t i = entries.size(); i-- > 0;) {
    if (entries[i].child && entries[i].child->kind == child->kind) {
      at = i + 1;
      break;
    }
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{std::nullopt, std::move(child)});
}

QByteArray IcsComponent::serialize() const {
  auto put = [](QByteArray& out, const ContentLine& l) { out += l.raw.isEmpty() ? foldLine(l.text) : l.raw; };
  QByteArray out;
  // A component without a stored BEGIN or END line gets one made from its kind.
  put(out, begin ? *begin : ContentLine("BEGIN:" + kind));
  for (const Entry& e : entries) {
    if (e.line)
      put(out, *e.line);
    else
      out += e.child->serialize();
  }
  put(out, end ? *end : ContentLine("END:" + kind));
  return out;
}

// Returns null instead of a partial tree when the data is not one complete, properly nested
// VCALENDAR.
std::shared_ptr<IcsComponent> parseIcs(const QByteArray& data) {
  // Logical lines: a physical line starting with a space or tab continues the one before.
  std::vector<ContentLine> lines;
  QByteArray prefix;  // blank lines before the calendar
  for (qsizetype at = 0; at < data.size();) {
    qsizetype eol = data.indexOf('\n', at);
    // Steps past the LF, so `physical` keeps its line end for raw; a last line without one runs to
    // the end of the data.
    eol = eol < 0 ? data.size() : eol + 1;
    const QByteArray physical = data.mid(at, eol - at);
    at = eol;
    QByteArray content = physical;
    while (content.endsWith('\n') || content.endsWith('\r')) content.chop(1);
    if (!lines.empty() && (physical.startsWith(' ') || physical.startsWith('\t'))) {
      lines.back().raw += physical;
      // Drops just the one folding character: "SUMMARY:Lun" followed by " ch" becomes
      // "SUMMARY:Lunch". Joining bytes also mends a UTF-8 character that was split by a fold.
      lines.back().text += content.mid(1);
    } else if (lines.empty() && isBlank(physical)) {
      prefix += physical;
    } else {
      lines.emplace_back(content, physical);
    }
  }
  std::shared_ptr<IcsComponent> root;
  std::vector<std::shared_ptr<IcsComponent>> stack;
  for (ContentLine& line : lines) {
    const QByteArray name = line.name();
    if (stack.empty()) {
      if (root) {
        if (!isBlank(line.text)) return nullptr;  // a second object: not ours to edit
        // Blank lines after the calendar are kept with its END line, so serialize writes them
        // back.
        root->end->raw += line.raw;
        continue;
      }
      if (name != "BEGIN") return nullptr;
    }
    if (name == "BEGIN") {
      // Calendars nest three deep; a file nested far deeper would overflow the stack of every
      // recursive walk (serialize, clone, even the tree's destruction).
      if (stack.size() >= kMaxDepth) return nullptr;
      // The kind is read before the next statement moves the line away.
      auto c = std::make_shared<IcsComponent>(line.value().trimmed().toUpper());
      c->begin = std::move(line);
      if (stack.empty()) {
        c->begin->raw.prepend(prefix);
        root = c;
      } else {
        stack.back()->entries.push_back({std::nullopt, c});
      }
      stack.push_back(c);
    } else if (name == "END") {
      // END must close the innermost open component. The stack cannot be empty here, since the
      // check above lets only BEGIN through in that case.
      if (stack.back()->kind != line.value().trimmed().toUpper()) return nullptr;
      stack.back()->end = std::move(line);
      stack.pop_back();
    } else {
      stack.back()->entries.push_back({std::move(line), nullptr});
    }
  }
  // Refuses data with no component, with one left open, or with an outermost one of another kind.
  if (!root || !stack.empty() || root->kind != "VCALENDAR") return nullptr;
  return root;
}

QByteArray utcStamp(foundation::Date utc) {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(utc), QTimeZone::utc())
      .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
      .toLatin1();
}

// `wall` is a clock reading counted in seconds as if it were UTC, so no zone shift is applied:
// 120600 gives 19700102T093000, or 19700102 when `isDate` is set.
QByteArray wallStamp(qint64 wall, bool isDate) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(wall, QTimeZone::utc());
  return t.toString(isDate ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
}

}  // namespace calendarstore::detail
