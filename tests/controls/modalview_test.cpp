#include "controls/modalview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "tests/controls/render.h"

namespace {

struct Recorder : ModalViewDragDelegate, ModalViewMouseDelegate {
  QList<QList<QUrl>> drops;
  int clicks = 0;
  void modalViewDidReceiveFiles(const QList<QUrl>& files) override { drops.append(files); }
  void modalViewClicked() override { ++clicks; }
};

// Records presses that get past the overlay.
struct Beneath : QWidget {
  int presses = 0;
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class ModalViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new ModalView(&beneath);
    view->setGeometry(0, 0, 100, 100);
    beneath.resize(100, 100);
    beneath.show();
    folder = dir.path() + "/folder";
    QDir().mkpath(folder);
    for (const char* name : {"a.pdf", "b.txt"}) {
      QFile file(dir.path() + "/" + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
  }
  QUrl local(const QString& name) const { return QUrl::fromLocalFile(dir.path() + "/" + name); }

  // Drags data onto the view; a drop completes it, otherwise it is cancelled.
  void drag(QMimeData* data, bool drop) {
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    if (!drop) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(view, &leave);
      return;
    }
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  }

  Recorder recorder;
  Beneath beneath;
  ModalView* view = nullptr;
  QTemporaryDir dir;
  QString folder;
};

}  // namespace

TEST_F(ModalViewTest, aDropDeliversTheFilesInOrderWithoutFolders) {
  view->awakeFromNib();
  view->dragDelegate = &recorder;
  struct Case {
    QList<QUrl> urls;
    QList<QUrl> files;
  };
  const Case cases[] = {
      {{local("b.txt"), QUrl::fromLocalFile(folder), local("a.pdf")}, {local("b.txt"), local("a.pdf")}},
      {{QUrl::fromLocalFile(folder)}, {}},
      {{local("missing.ics"), local("a.pdf")}, {local("a.pdf")}},
  };
  for (const Case& c : cases) {
    recorder.drops.clear();
    QMimeData data;
    data.setUrls(c.urls);
    drag(&data, true);
    ASSERT_EQ(recorder.drops.size(), 1);
    EXPECT_EQ(recorder.drops[0], c.files);
  }
}

TEST_F(ModalViewTest, onlyACompletedDropWithFilesReachesTheDelegate) {
  view->awakeFromNib();
  view->dragDelegate = &recorder;
  QMimeData files;
  files.setUrls({local("a.pdf")});
  drag(&files, false);
  EXPECT_TRUE(recorder.drops.isEmpty()) << "a cancelled drag hands over nothing";

  QMimeData text;
  text.setText("/etc/passwd");
  drag(&text, true);
  QMimeData web;
  web.setUrls({QUrl("https://example.org/a.pdf")});
  drag(&web, true);
  EXPECT_TRUE(recorder.drops.isEmpty()) << "no file names, nobody is called";
}

TEST_F(ModalViewTest, aViewMadeInCodeTakesNoDrops) {
  EXPECT_FALSE(view->acceptDrops());
  view->awakeFromNib();
  EXPECT_TRUE(view->acceptDrops());
}

TEST_F(ModalViewTest, clicksStopAtTheOverlayAndReachOnlyItsDelegate) {
  QTest::mouseClick(view, Qt::LeftButton, {}, {50, 50});
  EXPECT_EQ(beneath.presses, 0) << "without a delegate the click is swallowed";
  view->mouseDelegate = &recorder;
  QTest::mouseClick(view, Qt::LeftButton, {}, {50, 50});
  EXPECT_EQ(recorder.clicks, 1);
  EXPECT_EQ(beneath.presses, 0);
}

TEST_F(ModalViewTest, dimsWhatLiesBelow) {
  EXPECT_EQ(view->color(), QColor::fromRgbF(249 / 255.0f, 250 / 255.0f, 250 / 255.0f));
  view->setColor(QColor(0, 0, 0, 51));
  const QImage image = controlstest::renderAndSave(beneath, "modalview-dim", Qt::white);
  EXPECT_NEAR(controlstest::at(image, 50, 50).red(), 204, 2);
}
