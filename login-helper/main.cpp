// The login helper: started from the autostart entry at login, it starts the
// calendar unless it already runs, then quits. No window, no settings.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "platform/ui/singleinstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("quenby-mini");
  // The running program answers on its socket; a program of the same name
  // that is not ours does not.
  if (ui::SingleInstance::isRunning()) return 0;
  const QFileInfo beside(QCoreApplication::applicationDirPath() + "/quenby");
  const QString program = beside.isExecutable() ? beside.absoluteFilePath() : QStringLiteral("quenby");
  // A failed start is not retried: the calendar simply does not start at this login.
  QProcess::startDetached(program, {});
  return 0;
}
