#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// The two ways the popover shows its editor pages and sheets inside its own window: the
// presented view is laid over the presenting view and slid in, and slid out again when it
// is dismissed. The presenting side keeps the animator that presented a view until it
// dismisses it with the same animator.
class PresentationAnimator {
 public:
  virtual ~PresentationAnimator() = default;
  // Places `presented` on `presenting` and slides it in.
  virtual void animatePresentation(QWidget* presented, QWidget* presenting) = 0;
  // Slides `presented` out and then removes it (it is hidden and loses its parent, so
  // the caller may delete it); `done` runs after that.
  virtual void animateDismissal(QWidget* presented, QWidget* presenting, std::function<void()> done = {}) = 0;

  // The length of both slides in milliseconds (the platform's default of a quarter
  // second); tests may change it.
  static int duration();
  static void setDurationForTesting(int milliseconds);
};

// Slides a page in from the right edge, with a shadow. In a portrait popover it covers the
// popover; in a landscape one it takes the right half (at least 300 wide) over a dimming
// overlay that swallows clicks on the rest until the presenter gives it a mouse delegate.
class NavigationPushControllerAnimator : public PresentationAnimator {
 public:
  void animatePresentation(QWidget* presented, QWidget* presenting) override;
  void animateDismissal(QWidget* presented, QWidget* presenting, std::function<void()> done = {}) override;

  // The panel's width for a presenting view of this size.
  static int panelWidth(QSize presenting);
};

// Slides a full-size page up from the bottom edge, and down again on dismissal.
class NavigationPopControllerAnimator : public PresentationAnimator {
 public:
  void animatePresentation(QWidget* presented, QWidget* presenting) override;
  void animateDismissal(QWidget* presented, QWidget* presenting, std::function<void()> done = {}) override;
};
