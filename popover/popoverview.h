#pragma once

#include <QPointer>
#include <QWidget>

#include "model/theme.h"

class QMouseEvent;

// Paints the popover's frame in the theme colour behind everything else.
class ViewControllerBackgroundView : public QWidget {
  Q_OBJECT

 public:
  explicit ViewControllerBackgroundView(QWidget* parent = nullptr);
  static QColor fillColor(Theme theme);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// What the root view hands on: its mouse events, each exactly once.
class PopoverViewMouseDelegate {
 public:
  virtual ~PopoverViewMouseDelegate() = default;
  // True when the press starts something of the delegate's (a resize); otherwise the
  // press goes on to the window, which may tear the popover off.
  virtual bool mouseDown(QMouseEvent* event) = 0;
  virtual void mouseDragged(QMouseEvent* event) = 0;
  virtual void mouseUp(QMouseEvent* event) = 0;
};

// The popover's root view: the theme-coloured background, the resize cursors along the
// lower edges, and the mouse events that resize the popover. The content sits inside a
// frame of 5 pt at the sides and the bottom, where the edges can be grabbed.
class PopoverView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrame = 5;

  explicit PopoverView(QWidget* parent = nullptr);

  ViewControllerBackgroundView* backgroundView() const { return backgroundView_; }
  void setMouseDelegate(PopoverViewMouseDelegate* delegate) { mouseDelegate_ = delegate; }
  // Before each showing: after a detach the background was fitted to this view alone and is
  // made anew; otherwise it is only repainted, so a changed theme shows.
  void updateBackgroundView();
  void addBackgroundView();
  // A detached popover is a plain window: the background takes this view's frame.
  void fitBackgroundToView();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void updateCursor(QPointF position);

  QPointer<ViewControllerBackgroundView> backgroundView_;
  PopoverViewMouseDelegate* mouseDelegate_ = nullptr;
  bool backgroundFitted_ = false;
  int cursorKind_ = -1;
  // The press began a resize of the delegate's; other drags go on to the window.
  bool resizing_ = false;
};
