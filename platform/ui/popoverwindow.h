#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

namespace ui {

// What the popover asks of its content controller.
class PopoverDelegate {
 public:
  virtual ~PopoverDelegate() = default;
  // Before each showing.
  virtual void popoverWillShow() {}
  // A transient popover asks before closing on focus loss; false keeps it open.
  virtual bool popoverShouldClose() { return true; }
  virtual void popoverDidClose() {}
  // A drag that starts at `pointer` (screen coordinates) may tear the popover off into a
  // window of its own, which then stays open when it loses the focus.
  virtual bool popoverShouldDetach(QPoint pointer) {
    Q_UNUSED(pointer);
    return false;
  }
  virtual void popoverDidDetach() {}
};

// A frameless window below the status item (or at the pointer when the tray
// gives no position) holding one content widget. A transient popover closes when
// the user activates another window.
class PopoverWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Behavior { ApplicationDefined, Transient };

  explicit PopoverWindow(QWidget* parent = nullptr);

  // The content is reparented into the window; the delegate may be the content.
  void setContentWidget(QWidget* content);
  QWidget* contentWidget() const { return content_; }
  void setDelegate(PopoverDelegate* delegate) { delegate_ = delegate; }
  void setContentSize(const QSize& size);
  QSize contentSize() const { return contentSize_; }
  void setBehavior(Behavior behavior) { behavior_ = behavior; }
  Behavior behavior() const { return behavior_; }
  void setAnimates(bool animates) { animates_ = animates; }
  bool animates() const { return animates_; }

  // Shows the window below `anchor` (screen coordinates) or at the pointer.
  void showRelativeTo(std::optional<QRect> anchor);
  bool isShown() const { return isVisible(); }
  // Torn off by a drag near its top: moved like a window, kept open on focus loss, until it closes.
  bool isDetached() const { return detached_; }
  // Closes without asking the delegate.
  void closePopover();

  // The top-left corner for a window of `size` below `anchor`, kept on the
  // screen area `available`; above the anchor when the panel is at the bottom.
  static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

  // True for a short while after the popover closed because another window was
  // activated: a click on the status item that caused the focus loss must not
  // open it again at once.
  bool justClosedByFocusLoss() const;

 Q_SIGNALS:
  void shown();
  void closed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void focusLost();

  QPointer<QWidget> content_;
  PopoverDelegate* delegate_ = nullptr;
  QSize contentSize_{350, 675};
  Behavior behavior_ = Behavior::Transient;
  bool animates_ = true;
  bool hiding_ = false;
  bool detached_ = false;
  std::optional<QPoint> detachPress_;  // where a drag that may tear the popover off began
  std::optional<QPoint> dragOrigin_;   // moving by hand where the window manager cannot
  QElapsedTimer closedByFocusLoss_;
};

}  // namespace ui
