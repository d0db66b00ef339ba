#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "model/viewsettings.h"
#include "model/vmappointment.h"
#include "views/month/monthviewdelegate.h"

class MonthView;

// One month tile of a year page: a titled month grid filling the tile.
class YearMonthView : public QWidget {
  Q_OBJECT
 public:
  explicit YearMonthView(QWidget* parent = nullptr);
  MonthView* monthView() const { return monthView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  MonthView* monthView_;
};

// A year page: twelve month tiles, January to December, three across in portrait and four
// across in landscape. Its pager sets the delegate of every month, the year (update) and
// the year's records.
class YearView : public QWidget {
  Q_OBJECT
 public:
  enum class Orientation { Portrait, Landscape };
  explicit YearView(Orientation orientation = Orientation::Portrait, QWidget* parent = nullptr);

  // January first.
  const std::array<YearMonthView*, 12>& monthViews() const { return months_; }
  YearMonthView* janMonthView() const { return months_[0]; }

  virtual void setDelegate(MonthViewDelegate* delegate);
  // The settings and the clock every month shows by.
  void setViewSettings(const ViewSettings& settings);
  using QWidget::update;
  // Shows the year of the date; the date's own month receives the date itself.
  virtual void update(foundation::Date date);
  // The same records to every month, which each keep what touches their 42 days.
  virtual void setAppointments(const std::optional<QList<VMAppointmentPtr>>& records);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Orientation orientation_;
  std::array<YearMonthView*, 12> months_{};
};
