#pragma once

#include <QPointer>
#include <QScrollArea>
#include <optional>

#include "model/viewsettings.h"
#include "model/vmappointment.h"

class OverlayScroller;
class QPropertyAnimation;
class TimeGridView;
class WeekGridInvisibleView;

// The vertical scroll view around a time grid: zoom kept as a ratio of the visible height in
// the settings (the owner stores what the user chooses), scrolling to the current hour or the
// first item, the out-of-view markers, and the hand-over of the page's items. The week and the
// day page each have their own.
class TimeGridScrollView : public QScrollArea {
  Q_OBJECT

 public:
  // 10 pt taller or shorter, between one and three times the visible height; the new ratio
  // is reported (zoomChosen). With `scroll`, scrolls to the first item afterwards.
  void zoomIn(bool scroll);
  void zoomOut(bool scroll);
  // The grid's height: the settings' ratio of the visible height, twice it when none is set.
  double gridHeight() const;
  // The settings of the grid and its zoom; the zoom applies from the next resize on.
  void setViewSettings(const ViewSettings& settings);
  // Refills both marker strips from the grid's pieces.
  void updateInvisibleItems();
  // Hands the items to the grid, scrolls when asked, and refreshes the markers 0.5 s later.
  void setAppointments(const QList<VMAppointmentPtr>& appointments, bool scroll);
  // An animated scroll to the current hour on today's page, else to the first timed item.
  void scrollToFirstItem();
  // Where scrollToFirstItem goes; nothing while there is no period or an item is dragged.
  std::optional<double> firstItemTarget() const;

  WeekGridInvisibleView* invisibleItemsViewTop() const { return top_; }
  WeekGridInvisibleView* invisibleItemsViewBottom() const { return bottom_; }

 Q_SIGNALS:
  // The ratio of the visible height the user zoomed to, for the owner to store.
  void zoomChosen(double ratio);

 protected:
  using Zoom = std::optional<double> ViewSettings::*;
  // `zoom`: which of the settings' ratios this grid keeps.
  TimeGridScrollView(Zoom zoom, QWidget* parent);
  // The grid and its two strips; called once by the subclass's constructor.
  void setGrid(TimeGridView* grid, WeekGridInvisibleView* top, WeekGridInvisibleView* bottom);
  TimeGridView* grid() const { return grid_; }

  virtual bool hasPeriod() const = 0;
  virtual bool showsToday() const = 0;
  // The hour of the first timed item, or nothing.
  virtual std::optional<int> firstHour() const = 0;
  // Week strips mark one triangle per item x; the day strips one per item.
  virtual bool skipsRepeatedX() const = 0;

  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setGridHeight(double height);
  void placeStrips();
  void fillStrip(WeekGridInvisibleView* strip, const QRectF& area) const;
  void fillStrips();
  // updateInvisibleItems on screen; off screen, once the strips are next painted.
  void refreshInvisibleItems();
  void fillPendingStrips();

  void zoomTo(double height, bool scroll);
  // At once, as the first paint is to show it.
  void placeBeforePaint();
  void takePlace(double target);

  const Zoom zoom_;
  ViewSettings settings_;
  OverlayScroller* scroller_ = nullptr;
  bool stripsPending_ = false;  // the markers wait for the strips' next paint
  bool placing_ = false;        // the grid takes its place itself
  bool movedByOthers_ = false;  // its place was chosen by someone else since
  TimeGridView* grid_ = nullptr;
  WeekGridInvisibleView* top_ = nullptr;
  WeekGridInvisibleView* bottom_ = nullptr;
  QPointer<QPropertyAnimation> animation_;
};
