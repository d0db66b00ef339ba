/*
 * Offers the items of a SearchableIndex to the desktop's own search over D-Bus, as a GNOME Shell
 * search provider and as a KRunner runner. Two adaptors translate the protocols' calls into the
 * same few DesktopSearch methods, which query the index or pass an activation on to a callback.
 * While answers are held, calls that go through answered() are queued, and releaseAnswers()
 * computes and sends their replies. registerOnBus() exports both objects and then claims the
 * service name; the destructor withdraws all three.
 */
#include "platform/search/desktopsearch.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QSet>
#include <type_traits>

#include "platform/foundation/calendar.h"
#include "platform/foundation/formatting.h"

namespace {

Q_LOGGING_CATEGORY(lcSearch, "quenby.search", QtInfoMsg)

// A runner's match and action, as KRunner's D-Bus runners exchange them.
struct RunnerMatch {
  QString id, text, iconName;
  int type = 0;
  double relevance = 0;
  QVariantMap properties;
};
struct RunnerAction {
  QString id, text, iconName;
};

}  // namespace

Q_DECLARE_METATYPE(RunnerMatch)
Q_DECLARE_METATYPE(RunnerAction)

namespace {

// The order of the members is the wire format, (sssida{sv}), so operator>> has to read them in the
// same order.
QDBusArgument& operator<<(QDBusArgument& out, const RunnerMatch& match) {
  out.beginStructure();
  out << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, RunnerMatch& match) {
  in.beginStructure();
  in >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const RunnerAction& action) {
  out.beginStructure();
  out << action.id << action.text << action.iconName;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, RunnerAction& action) {
  in.beginStructure();
  in >> action.id >> action.text >> action.iconName;
  in.endStructure();
  return in;
}

// QtDBus can marshal these types only once they are registered, so the constructor calls this
// before anything is exported. The static makes the registrations run once, however many
// DesktopSearch objects there are.
void registerTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<RunnerMatch>();
    qDBusRegisterMetaType<QList<RunnerMatch>>();
    qDBusRegisterMetaType<RunnerAction>();
    qDBusRegisterMetaType<QList<RunnerAction>>();
    return true;
  }();
  Q_UNUSED(done);
}

constexpr const char* kIcon = "quenby";
// KRunner's match types: a possible match ranks below exact ones of other runners.
constexpr int kPossibleMatch = 30;

}  // namespace

namespace search {

// Answers a call at once, or, while the answers are held, replies to it once they are released.
template <typename Answer>
auto answered(DesktopSearch& search, const QDBusMessage& message, Answer answer) -> decltype(answer()) {
  using Result = decltype(answer());
  if (!search.answersHeld()) return answer();
  // Keeps QtDBus from replying when the slot returns; the empty Result below only satisfies the
  // return type and is not sent.
  message.setDelayedReply(true);
  // The message and the answer are copied into the closure, because the call is over by the time
  // it runs. The answer is computed at release, so it sees the index as it is then.
  search.whenReleased([&search, message, answer] {
    if constexpr (std::is_void_v<Result>) {
      answer();
      search.bus().send(message.createReply());
    } else {
      search.bus().send(message.createReply(QVariant::fromValue(answer())));
    }
  });
  return Result();
}

class SearchProviderAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
 public:
  SearchProviderAdaptor(QObject* parent, DesktopSearch& search)
      : QDBusAbstractAdaptor(parent), search_(search) {}

 public Q_SLOTS:
  // QtDBus fills in the trailing QDBusMessage itself; it is no part of the method's D-Bus
  // signature.
  QStringList GetInitialResultSet(const QStringList& terms, const QDBusMessage& message) {
    return answered(search_, message, [this, terms] { return search_.resultsFor(terms); });
  }
  QStringList GetSubsearchResultSet(const QStringList& previous, const QStringList& terms,
                                    const QDBusMessage& message) {
    return answered(search_, message,
                    [this, previous, terms] { return search_.resultsWithin(previous, terms); });
  }
  QList<QVariantMap> GetResultMetas(const QStringList& identifiers, const QDBusMessage& message) {
    return answered(search_, message, [this, identifiers] { return search_.metas(identifiers); });
  }
  void ActivateResult(const QString& identifier, const QStringList&, uint, const QDBusMessage& message) {
    answered(search_, message, [this, identifier] { search_.activate(identifier); });
  }
  void LaunchSearch(const QStringList&, uint) { search_.launchSearch(); }

 private:
  DesktopSearch& search_;
};

class RunnerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")
 public:
  RunnerAdaptor(QObject* parent, DesktopSearch& search) : QDBusAbstractAdaptor(parent), search_(search) {}

 public Q_SLOTS:
  // Answers even while other answers are held, as it reads the list of actions and not the index.
  QList<RunnerAction> Actions() {
    QList<RunnerAction> actions;
    for (const auto& [id, title] : search_.runnerActions()) actions.append({id, title, kIcon});
    return actions;
  }
  // The private overload that does the work is not a slot, so this is the one callers on the bus
  // reach.
  QList<RunnerMatch> Match(const QString& query, const QDBusMessage& message) {
    return answered(search_, message, [this, query] { return Match(query); });
  }
  void Run(const QString& matchId, const QString& actionId, const QDBusMessage& message) {
    answered(search_, message, [this, matchId, actionId] {
      // An empty action id means that the match itself was chosen, not one of its actions.
      if (actionId.isEmpty())
        search_.activate(matchId);
      else
        search_.runAction(matchId, actionId);
    });
  }

 private:
  // The answer to Match.
  QList<RunnerMatch> Match(const QString& query) {
    // The query goes in as a single term, so searchText() cuts it as a whole to the length of one
    // term.
    const QStringList identifiers = search_.resultsFor({query});
    const QList<QVariantMap> metas = search_.metas(identifiers);
    QList<RunnerMatch> matches;
    // The position counts the metas, not the identifiers, so an item that metas() skipped leaves
    // no gap: the first match gets relevance 1.0, the third 0.98.
    for (qsizetype i = 0; i < metas.size(); ++i) {
      RunnerMatch match;
      match.id = metas[i].value("id").toString();
      match.text = metas[i].value("name").toString();
      match.iconName = kIcon;
      match.type = kPossibleMatch;
      // The index's order (soonest first) is the order of relevance.
      match.relevance = 1.0 - 0.01 * double(i);
      match.properties.insert("subtext", metas[i].value("description"));
      matches.append(match);
    }
    return matches;
  }

  DesktopSearch& search_;
};

DesktopSearch::DesktopSearch(QDBusConnection bus, SearchableIndex& index, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), index_(index) {
  registerTypes();
}

DesktopSearch::~DesktopSearch() {
  if (!registered_) return;
  bus_.unregisterObject(searchProviderPath);
  bus_.unregisterObject(runnerPath);
  bus_.unregisterService(serviceName);
}

bool DesktopSearch::registerOnBus() {
  if (registered_) return true;
  if (!bus_.isConnected()) return false;
  // Each path gets an object of its own, because ExportAdaptors exports all adaptors of an object,
  // and either path should show just its own interface. The adaptors belong to these objects, and
  // these to this one.
  providerObject_ = new QObject(this);
  new SearchProviderAdaptor(providerObject_, *this);
  runnerObject_ = new QObject(this);
  new RunnerAdaptor(runnerObject_, *this);
  // The objects come before the name: a caller that sees the name appear can call at once and must
  // find both paths answering.
  if (!bus_.registerObject(searchProviderPath, providerObject_, QDBusConnection::ExportAdaptors) ||
      !bus_.registerObject(runnerPath, runnerObject_, QDBusConnection::ExportAdaptors)) {
    bus_.unregisterObject(searchProviderPath);
    return false;
  }
  if (!bus_.registerService(serviceName)) {
    bus_.unregisterObject(searchProviderPath);
    bus_.unregisterObject(runnerPath);
    return false;
  }
  registered_ = true;
  return true;
}

void DesktopSearch::releaseAnswers() {
  // Cleared before the loop, so that an answer which comes back to whenReleased() runs at once.
  // The queue is moved out first, so nothing can change it while it is walked, and a second
  // release finds it empty.
  held_ = false;
  for (const auto& answer : std::exchange(waiting_, {})) answer();
}

void DesktopSearch::whenReleased(std::function<void()> answer) {
  if (held_)
    waiting_.append(std::move(answer));
  else
    answer();
}

namespace {

// The text a call's terms search for. Any program on the bus may call: only the first few terms
// count, each cut short.
QString searchText(const QStringList& terms) {
  // Each term is followed by a space: "team" and "lunch", both within the limits, give "team lunch
  // " with a space at the end. No terms give an empty text.
  QString text;
  for (const QString& term : terms.mid(0, SearchableIndex::kMaximumTerms)) {
    text += QStringView(term).left(SearchableIndex::kMaximumTermLength);
    text += u' ';
  }
  return text;
}

}  // namespace

QStringList DesktopSearch::resultsFor(const QStringList& terms) const {
  QStringList identifiers;
  for (const SearchableItem& item : index_.query(searchText(terms), kMaximumResults))
    identifiers.append(item.uniqueIdentifier);
  return identifiers;
}

QStringList DesktopSearch::resultsWithin(const QStringList& previous, const QStringList& terms) const {
  // What a fresh search finds among what was shown before: the earlier results are matched
  // before the answer is cut to its few, or a narrower search whose first few were not shown
  // before would lose the rest.
  const QSet<QString> shown(previous.begin(), previous.end());
  // If kMaximumResults were 2, the index gave A, B, C, D and previous held C and D, cutting first
  // would leave nothing, while this keeps C and D. Unknown identifiers in previous have no effect,
  // since only what the query returns is kept.
  QStringList kept;
  for (const SearchableItem& item : index_.query(searchText(terms))) {
    if (!shown.contains(item.uniqueIdentifier)) continue;
    kept.append(item.uniqueIdentifier);
    if (kept.size() == kMaximumResults) break;
  }
  return kept;
}

QList<QVariantMap> DesktopSearch::metas(const QStringList& identifiers) const {
  QList<QVariantMap> metas;
  // An identifier that has left the index is skipped, so the answer can be shorter than the
  // request; callers have to match entries by "id", not by position.
  for (const QString& identifier : identifiers.mid(0, kMaximumResults)) {
    const auto item = index_.item(identifier);
    if (!item) continue;
    metas.append({{"id", identifier},
                  {"name", item->attributeSet.title},
                  {"description", resultDescription(*item)},
                  {"gicon", QString::fromLatin1(kIcon)}});
  }
  return metas;
}

void DesktopSearch::activate(const QString& identifier) {
  // Only identifiers of the index: the desktop's caller is any program on the session bus.
  if (!index_.item(identifier)) {
    qCInfo(lcSearch) << "A search result that is no longer in the index was activated";
    return;
  }
  if (activate_) activate_(identifier);
}

void DesktopSearch::launchSearch() {
  if (launch_) launch_();
}

void DesktopSearch::runAction(const QString& identifier, const QString& action) {
  if (!index_.item(identifier)) return;
  // Just the ids that Actions() offers are passed on; an unknown one ends here without effect.
  for (const auto& known : runnerActions_)
    if (known.first == action) {
      if (runAction_) runAction_(identifier, action);
      return;
    }
}

// Builds the line under a result's title: the time, then the place. A start date takes precedence
// over a due date, and an all-day item shows its start date alone. With neither date nor place the
// result is empty.
QString resultDescription(const SearchableItem& item) {
  const AttributeSet& attributes = item.attributeSet;
  const foundation::DateFormatter formatter;
  QString when;
  if (attributes.startDate) {
    const Date start = *attributes.startDate;
    if (attributes.allDay.value_or(false)) {
      when = formatter.format(start, foundation::FormatStyle::Medium, foundation::FormatStyle::None);
    } else {
      when = formatter.format(start, foundation::FormatStyle::Medium, foundation::FormatStyle::Short);
      // An end that is missing, equal to the start or before it adds nothing.
      if (attributes.endDate && *attributes.endDate > start) {
        const foundation::Calendar& calendar = formatter.calendar();
        // The end repeats its date only when it falls on another day: 10:00 to 11:30 shows the
        // date once, 22:00 to 01:00 shows both dates.
        const bool sameDay = calendar.startOfDay(*attributes.endDate) == calendar.startOfDay(start);
        when += QStringLiteral(" – ") +
                formatter.format(*attributes.endDate,
                                 sameDay ? foundation::FormatStyle::None : foundation::FormatStyle::Medium,
                                 foundation::FormatStyle::Short);
      }
    }
  } else if (attributes.dueDate) {
    when =
        formatter.format(*attributes.dueDate, foundation::FormatStyle::Medium, foundation::FormatStyle::None);
  }
  // Empty parts are left out, so the separator appears only between a time and a place.
  QStringList parts;
  if (!when.isEmpty()) parts.append(when);
  if (!attributes.namedLocation.isEmpty()) parts.append(attributes.namedLocation);
  return parts.join(QStringLiteral(" · "));
}

}  // namespace search

#include "desktopsearch.moc"
