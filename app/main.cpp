// The status-area calendar. There is no command-line option: the arguments
// are links ("qnby:…") handed over by the desktop.
#include <QApplication>
#include <QTimer>

#include "app/appdelegate.h"
#include "app/notificationmanager.h"
#include "editors/event/eventviewcontroller.h"
#include "editors/panels/mapservices.h"
#include "editors/reminder/oneline.h"
#include "editors/reminder/onelinemaps.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/attachmentstore.h"
#include "platform/calendarstore/store.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/workspace.h"
#include "popover/popoverviewcontroller.h"
#include "preferences/preferenceswindow.h"

namespace {

// The popover's asks, answered by the application shell.
class ShellHost : public PopoverHost {
 public:
  void forgetLastApp() override {
    // The host is static and outlives the delegate, a local of main(), so the pointer is tested at
    // each use; without a delegate the ask does nothing.
    if (AppDelegate* delegate = AppDelegate::shared()) delegate->setLastApp(std::nullopt);
  }
  void restoreLastApp() override {
    if (AppDelegate* delegate = AppDelegate::shared()) delegate->restoreLastApp();
  }
  void rebuildNotifications() override { NotificationManager::shared().rebuild(); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("quenby");
  QApplication::setApplicationDisplayName("Quenby");
  QApplication::setDesktopFileName("quenby");
  // The program lives on in the status area; by Qt's default, closing its last window would end
  // it.
  QApplication::setQuitOnLastWindowClosed(false);

  // Only the first argument counts, read from its bytes: Qt's arguments would have turned
  // bytes of no character into replacement characters.
  QStringList links;
  if (argc > 1) {
    const QString link = ui::linkFromBytes(QByteArray(argv[1]));
    // Another argument is dropped without a word and the program starts as if it had none. The
    // comparison minds case, so "QNBY:" is dropped as well.
    if (link.startsWith(QStringLiteral("qnby:"))) links.append(link);
  }

  ui::SingleInstance instance;
  // Listening decides which process is the running one. Only AnotherInstance leads on to the
  // hand-over; other errors end the start with 1. The size is tested before sending, so that a
  // link too long gets its own message instead of the one for no answer. A start without a link
  // sends an empty list and ends with 0 when that succeeds.
  if (const auto listening = instance.listen(); !listening) {
    if (listening.error().kind != ui::SingleInstance::ListenError::Kind::AnotherInstance) {
      qCritical("Quenby cannot start. %s", qPrintable(listening.error().description));
      return 1;
    }
    if (!ui::SingleInstance::fitsHandOver(links)) {
      qCritical(
          "Quenby runs already and takes links of up to 64 KB; this one is longer and was not "
          "handed over");
      return 1;
    }
    if (ui::SingleInstance::sendToRunning(links)) return 0;
    qCritical("Quenby seems to run already but does not answer on %s",
              qPrintable(ui::SingleInstance::socketPath()));
    return 1;
  }

  // Files are opened only inside the program's own folders: links in calendar files are others'.
  ui::Workspace::shared().setOwnFolders([] {
    QStringList folders{calendarstore::Store::defaultRoot()};
    for (const std::optional<QString>& root :
         {FileManager::localDocumentsURL(), FileManager::iCloudDocumentsURL()})
      if (root) folders.append(*root);
    return folders;
  });
  // Static, because its address is handed out here and must stay valid after this block of setup.
  static ShellHost host;
  PopoverViewController::registerInterfaces(&host);
  eventpage::registerInterfaces();
  ReminderViewControllerMac::registerInterfaces();
  PreferencesWindow::registerInterfaces();
  oneline::setMapSearch(oneline::mapSearchOver(panels::sharedMapService()));
  AppDelegate::Services services;
  services.parseEvent = [](const QString& line, foundation::Date start,
                           std::function<void(calendarstore::EventPtr)> completion) {
    oneline::parseEvent(line, start, std::move(completion));
  };
  services.parseReminder = [](const QString& line,
                              std::function<void(calendarstore::ReminderPtr)> completion) {
    oneline::parseReminder(line, std::move(completion));
  };
  // Takes the services by move, so they are filled in before. Declared after the application and
  // the instance, it is destroyed before both.
  AppDelegate delegate(std::move(services));
  // Links from later starts take the same way as this start's own link below.
  QObject::connect(&instance, &ui::SingleInstance::linksReceived, &delegate, &AppDelegate::openURLs);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
  // The zero timer fires once exec() runs the event loop. Launching is finished before the first
  // link is opened, and the list is captured by copy.
  QTimer::singleShot(0, &delegate, [&delegate, links] {
    delegate.applicationDidFinishLaunching();
    delegate.openURLs(links);
  });
  return app.exec();
}
