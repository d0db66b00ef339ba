#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/search/searchableindex.h"

namespace search {

// The program's searchable items offered to the desktop's search over D-Bus: as a GNOME
// Shell search provider (org.gnome.Shell.SearchProvider2) and as a KRunner runner
// (org.kde.krunner1), both under one activatable bus name. Result identifiers are the
// items' own identifiers; activating one hands it to the program. Main thread.
class DesktopSearch : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* serviceName = "org.quenby.Quenby";
  static constexpr const char* searchProviderPath = "/org/quenby/Quenby/SearchProvider";
  static constexpr const char* runnerPath = "/org/quenby/Quenby/Runner";
  // At most this many results per search: a desktop shows a handful.
  static constexpr int kMaximumResults = 20;

  DesktopSearch(QDBusConnection bus, SearchableIndex& index, QObject* parent = nullptr);
  ~DesktopSearch() override;

  // Takes the bus name and offers both interfaces; false when another program holds the name.
  bool registerOnBus();
  // While held, questions from the bus wait for their answer (an index that is still being
  // filled would answer nothing); releasing answers them in the order asked.
  void holdAnswers() { held_ = true; }
  void releaseAnswers();
  bool answersHeld() const { return held_; }
  // Runs `answer` now, or once the answers are released.
  void whenReleased(std::function<void()> answer);
  QDBusConnection bus() const { return bus_; }

  void setActivation(std::function<void(const QString& identifier)> activate) {
    activate_ = std::move(activate);
  }
  void setLaunchSearch(std::function<void()> launch) { launch_ = std::move(launch); }
  // Actions a runner offers on each match beside opening it: identifier and title.
  void setRunnerActions(QList<std::pair<QString, QString>> actions) { runnerActions_ = std::move(actions); }
  void setRunnerAction(std::function<void(const QString& identifier, const QString& action)> run) {
    runAction_ = std::move(run);
  }

  // What both interfaces answer.
  QStringList resultsFor(const QStringList& terms) const;
  QStringList resultsWithin(const QStringList& previous, const QStringList& terms) const;
  // "id", "name", "description" and "gicon" of each known identifier, in the asked order.
  QList<QVariantMap> metas(const QStringList& identifiers) const;
  void activate(const QString& identifier);
  void launchSearch();
  const QList<std::pair<QString, QString>>& runnerActions() const { return runnerActions_; }
  void runAction(const QString& identifier, const QString& action);

 private:
  QDBusConnection bus_;
  SearchableIndex& index_;
  std::function<void(const QString&)> activate_;
  std::function<void()> launch_;
  QList<std::pair<QString, QString>> runnerActions_;
  std::function<void(const QString&, const QString&)> runAction_;
  QObject* providerObject_ = nullptr;
  QObject* runnerObject_ = nullptr;
  bool registered_ = false;
  bool held_ = false;
  QList<std::function<void()>> waiting_;
};

// One line of an item's time and place, as a search result shows under its title.
QString resultDescription(const SearchableItem& item);

}  // namespace search
