/*
 * Puts a second, floating scroll bar over an area whose own bar is switched off, and keeps the two
 * in step. Range and value changes of the area's bar are copied to the floating one, moving the
 * floating one scrolls the area, and each value change shows it through flash() until the timer
 * hides it.
 */
#include "views/day-list/overlayscroller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

OverlayScroller::OverlayScroller(QAbstractScrollArea* area, std::function<bool()> isLight)
    : QObject(area), area_(area), bar_(new QScrollBar(Qt::Vertical, area)), isLight_(std::move(isLight)) {
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bar_->setCursor(Qt::ArrowCursor);
  QScrollBar* own = area->verticalScrollBar();
  connect(own, &QScrollBar::rangeChanged, bar_, [this, own](int minimum, int maximum) {
    bar_->setRange(minimum, maximum);
    bar_->setPageStep(own->pageStep());
    if (maximum <= minimum) bar_->hide();
  });
  connect(own, &QScrollBar::valueChanged, bar_, [this](int value) {
    bar_->setValue(value);
    flash();
  });
  fade_.setSingleShot(true);
  fade_.setInterval(1200);
  connect(&fade_, &QTimer::timeout, bar_, [this] {
    if (!bar_->isSliderDown() && !bar_->underMouse()) bar_->hide();
  });
  // The two bars set each other, yet this ends after one round, since QScrollBar emits nothing
  // when its value does not change.
  connect(bar_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  bar_->hide();
  setLight(true);
}

void OverlayScroller::flash() {
  if (bar_->maximum() <= bar_->minimum()) return;
  if (isLight_) setLight(isLight_());
  bar_->show();
  bar_->raise();
  fade_.start();
}

void OverlayScroller::place() {
  constexpr int kWidth = 10;
  bar_->setGeometry(area_->width() - kWidth, 0, kWidth, area_->height());
  bar_->raise();
}

void OverlayScroller::setLight(bool light) {
  // light_ starts at -1, which equals neither theme, so the first call does set the style sheet.
  if (light_ == int(light)) return;
  light_ = int(light);
  const QString knob = light ? "rgba(0,0,0,90)" : "rgba(255,255,255,90)";
  bar_->setStyleSheet(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
      "QScrollBar::handle:vertical { background: " +
      knob +
      "; border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
}
