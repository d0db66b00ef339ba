#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QAbstractScrollArea;
class QScrollBar;

// A thin scroller over the right edge of a scroll area, as overlay scrollers are: shown while
// the area scrolls (or when asked) and hidden a moment later. The area's own bar stays off
// and drives it, so the content keeps the full width.
class OverlayScroller : public QObject {
 public:
  // `isLight`, when given, tells the theme each time it shows.
  explicit OverlayScroller(QAbstractScrollArea* area, std::function<bool()> isLight = {});

  // Shows it for a moment, when there is something to scroll.
  void flash();
  // Over the area's right edge; after a resize.
  void place();
  // Its knob: dark on light themes, light on dark ones.
  void setLight(bool light);
  QScrollBar* bar() const { return bar_; }

 private:
  QAbstractScrollArea* area_;
  QScrollBar* bar_;
  QTimer fade_;
  std::function<bool()> isLight_;
  int light_ = -1;  // the knob's theme as last set
};
