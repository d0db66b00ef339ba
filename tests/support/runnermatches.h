#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace testsupport {

// One match of a KRunner runner's answer to Match, as KRunner reads it.
struct RunnerMatch {
  QString id, text, icon;
  int type = 0;
  double relevance = 0;
  QVariantMap properties;
};

inline QList<RunnerMatch> runnerMatches(const QDBusMessage& reply) {
  const QDBusArgument matches = reply.arguments().value(0).value<QDBusArgument>();
  QList<RunnerMatch> all;
  matches.beginArray();
  while (!matches.atEnd()) {
    RunnerMatch match;
    matches.beginStructure();
    matches >> match.id >> match.text >> match.icon >> match.type >> match.relevance >> match.properties;
    matches.endStructure();
    all.append(match);
  }
  matches.endArray();
  return all;
}

}  // namespace testsupport
