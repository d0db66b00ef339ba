// The preview of one search result: `quenby-preview <search item identifier>` shows the
// event or reminder it names, read from the calendar store, until the window is closed.
#include <QApplication>
#include <QTextStream>

#include "editors/panels/mapservices.h"
#include "platform/ui/singleinstance.h"
#include "preview/previewviewcontroller.h"

namespace {
// How a second start's item travels to the running preview.
const QString kHandOver = QStringLiteral("quenby-preview");
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("quenby");
  QApplication::setApplicationDisplayName("Quenby");
  QApplication::setDesktopFileName("quenby");
  const QStringList arguments = app.arguments().mid(1);
  if (arguments.size() != 1) {
    QTextStream(stderr) << "Usage: quenby-preview <search item identifier>\n";
    return 2;
  }

  // One preview at a time: a second start hands its item to the running one and ends.
  ui::SingleInstance instance(QStringLiteral("quenby-preview"));
  instance.setAcceptedScheme(kHandOver);
  if (const auto listening = instance.listen(); !listening) {
    if (listening.error().kind == ui::SingleInstance::ListenError::Kind::AnotherInstance) {
      if (ui::SingleInstance::sendToRunning({kHandOver + u':' + arguments.first()},
                                            QStringLiteral("quenby-preview")))
        return 0;
      QTextStream(stderr) << "A preview seems to run already but does not answer\n";
      return 1;
    }
    QTextStream(stderr) << listening.error().description << '\n';
  }

  PreviewViewController preview({}, &panels::sharedMapService());
  preview.setWindowTitle(QApplication::translate("preview", "Preview"));
  preview.resize(360, 420);
  bool failed = false;
  const auto showItem = [&preview, &failed](const QString& identifier) {
    preview.preparePreview(identifier, [&failed](std::optional<QString> error) {
      failed = error.has_value();
      if (error) QTextStream(stderr) << *error << '\n';
    });
    preview.show();
    preview.raise();
    preview.activateWindow();
  };
  QObject::connect(
      &instance, &ui::SingleInstance::linksReceived, &preview,
      [&showItem](const QStringList& items) { showItem(items.first().mid(kHandOver.size() + 1)); });
  showItem(arguments.first());
  const int status = app.exec();
  return failed ? 1 : status;
}
