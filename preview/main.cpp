// The preview of one search result: `quenby-preview <search item identifier>` shows the
// event or reminder it names, read from the calendar store, until the window is closed.
#include <QApplication>
#include <QTextStream>

#include "editors/panels/mapservices.h"
#include "preview/previewviewcontroller.h"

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

  PreviewViewController preview({}, &panels::sharedMapService());
  preview.setWindowTitle(QApplication::translate("preview", "Preview"));
  preview.resize(360, 420);
  bool failed = false;
  preview.preparePreview(arguments.first(), [&failed](std::optional<QString> error) {
    if (!error) return;
    failed = true;
    QTextStream(stderr) << *error << '\n';
  });
  preview.show();
  const int status = app.exec();
  return failed ? 1 : status;
}
