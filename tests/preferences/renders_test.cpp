// Every pane in its window, as the desktop's light and dark palettes draw it, saved in
// renders/ to be looked at.
#include <QApplication>
#include <QStyleFactory>

#include "editors/panels/panellook.h"
#include "preferences/preferenceswindow.h"
#include "tests/preferences/panefixture.h"
#include "tests/support/render.h"

namespace {

int pixelsNear(const QImage& image, const QRect& area, QColor colour) {
  return testsupport::pixelsNear(image, area, colour, 60);
}

class PaneRenders : public testsupport::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    PreferencesWindow::registerInterfaces();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    saved_ = QApplication::palette();
  }
  void TearDown() override {
    QApplication::setPalette(saved_);
    PaneTest::TearDown();
  }
  QPalette saved_;
};

TEST_F(PaneRenders, everyPaneLightAndDark) {
  testsupport::ScopedLocale locale("en_US");
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedNow now(testsupport::dateIn("2026-03-03T14:05", "Europe/Berlin"));
  settings().set(qint64(2), "siType");  // the Menu Item pane previews both
  for (const bool dark : {false, true}) {
    // A dark desktop palette, as the editor panels draw theirs.
    const QPalette palette = dark ? panels::popoverPalette(true) : QApplication::style()->standardPalette();
    QApplication::setPalette(palette);
    for (int tag = 0; tag < PreferencesWindow::kPaneCount; ++tag) {
      const QString name =
          QStringLiteral("%1-%2").arg(PreferencesWindow::kPaneIdentifiers[tag], dark ? "dark" : "light");
      SCOPED_TRACE(name.toStdString());
      PreferencesWindow window;
      window.setAnimationDuration(0);
      window.OnSwitch(tag);
      window.show();
      QCoreApplication::processEvents();
      const QImage image = testsupport::renderAndSave(window, "renders", name);
      QWidget* pane = window.pane();
      const QRect area(pane->mapTo(&window, QPoint(0, 0)) * 2, pane->size() * 2);
      // The pane's ground is the palette's window colour …
      const QColor ground = palette.color(QPalette::Window);
      EXPECT_GT(pixelsNear(image, area, ground), area.width() * area.height() / 2);
      // … and the built panes draw their labels in its text colour.
      if (pane->findChildren<QWidget*>().size() > 1) {
        EXPECT_GT(pixelsNear(image, area, palette.color(QPalette::WindowText)), 200);
      }
      // The toolbar names its panes in the text colour too.
      const QRect bar(QPoint(0, 0), window.toolbar()->size() * 2);
      EXPECT_GT(pixelsNear(image, bar, palette.color(QPalette::WindowText)), 100);
    }
  }
}

}  // namespace
