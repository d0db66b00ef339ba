#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class ModalViewDragDelegate {
 public:
  virtual ~ModalViewDragDelegate() = default;
  // The dropped files in the order of the drag, folders left out; may be empty.
  virtual void modalViewDidReceiveFiles(const QList<QUrl>& files) = 0;
};

class ModalViewMouseDelegate {
 public:
  virtual ~ModalViewMouseDelegate() = default;
  virtual void modalViewClicked() = 0;
};

// A coloured view laid over others: it swallows presses and moves and reports a
// release to its mouse delegate. Views built by an interface factory (which calls
// awakeFromNib()) also take dropped files for their drag delegate; the dimming
// overlay made in code takes none.
class ModalView : public QWidget {
  Q_OBJECT
 public:
  explicit ModalView(QWidget* parent = nullptr);

  // Not owned; the owner clears them before it goes away.
  ModalViewDragDelegate* dragDelegate = nullptr;
  ModalViewMouseDelegate* mouseDelegate = nullptr;

  QColor color() const { return color_; }
  // Not redrawn by itself: the creators set it before showing the view.
  void setColor(const QColor& color) { color_ = color; }

  void awakeFromNib();

  // The local files of a drop, folders and unreadable paths left out (the reason
  // is printed); empty when the drop carries no files.
  static QList<QUrl> filesOfDrop(const QList<QUrl>& urls);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QColor color_ = QColor::fromRgbF(249 / 255.0f, 250 / 255.0f, 250 / 255.0f, 1.0f);
};
