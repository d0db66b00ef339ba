/*
 * Fills a widget with one colour, keeps mouse events from what lies beneath it and passes results
 * to two optional delegates. A release goes to the mouse delegate, the files of a drop to the drag
 * delegate. carriesFiles() judges a drag on enter, move and drop, and filesOfDrop() then narrows
 * its URLs to existing files. Qt delivers drags only once awakeFromNib() has run.
 */
#include "controls/modalview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>
#include <algorithm>

#include "controls/coloredviews.h"

namespace {

bool carriesFiles(const QMimeData* data) {
  // One local file among web links is enough to accept the drag; filesOfDrop() sorts out the rest.
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

ModalView::ModalView(QWidget* parent) : QWidget(parent) {}

void ModalView::awakeFromNib() { setAcceptDrops(true); }

QList<QUrl> ModalView::filesOfDrop(const QList<QUrl>& urls) {
  QList<QUrl> files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) {
      QTextStream(stdout) << "\"The file " << url.toLocalFile() << " could not be read.\"\n";
      continue;
    }
    // A folder exists, so it passes the check above and is left out without a message.
    if (info.isDir()) continue;
    files.append(url);
  }
  return files;
}

void ModalView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(currentCompositingOperation(&painter));
  painter.fillRect(event->rect(), color_);
}

// Presses and moves stop here so nothing below the overlay sees them.
void ModalView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ModalView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ModalView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ModalView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (mouseDelegate) mouseDelegate->modalViewClicked();
}

void ModalView::dragEnterEvent(QDragEnterEvent* event) {
  if (carriesFiles(event->mimeData())) event->acceptProposedAction();
}

void ModalView::dragMoveEvent(QDragMoveEvent* event) {
  if (carriesFiles(event->mimeData())) event->acceptProposedAction();
}

// Only a drop that completes hands over files; a drag that is cancelled or leaves
// the view never reaches here.
void ModalView::dropEvent(QDropEvent* event) {
  if (!carriesFiles(event->mimeData())) return;
  event->acceptProposedAction();
  const QList<QUrl> files = filesOfDrop(event->mimeData()->urls());
  // A drop of a single folder passes carriesFiles() yet leaves nothing here, so the delegate must
  // cope with an empty list.
  if (dragDelegate) dragDelegate->modalViewDidReceiveFiles(files);
}
