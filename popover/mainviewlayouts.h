#pragma once

#include <memory>

#include "popover/popoverlayouts.h"

class MainViewController;

// The popover's view of the layout switcher: which pager of which container of the shown
// layout gets the period, the records and the redraws.
class MainViewLayouts : public PopoverLayouts {
 public:
  MainViewLayouts();
  ~MainViewLayouts() override;

  MainViewController* mainViewController() const { return main_; }

  QWidget* widget() override;
  ViewType currentLayout() const override;
  void setLayout(ViewType type, bool force, bool save, bool portrait) override;
  void setDelegates(PopoverViewController* controller) override;
  void setViewSettings(const ViewSettings& settings) override;
  void showDate(foundation::Date date) override;
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments, foundation::Date selected,
                       bool scrollToTop) override;
  void patchAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments,
                         foundation::Date selected, bool scrollToTop,
                         const QList<std::pair<foundation::Date, foundation::Date>>& touched) override;
  void redisplay() override;
  void zoom(bool in) override;
  TableView* dayList() override;
  MonthGridView* monthPage() override;
  void setGridTimersActive(bool active, bool shownLayoutOnly) override;
  void setSearchReminders(bool reminders) override;

 private:
  TableView* dayListOf(ViewType layout, bool showCalendarWeeks);
  // Every page laid out anew without `touched`, else only those it reaches.
  void handAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments, foundation::Date selected,
                        bool scrollToTop,
                        const QList<std::pair<foundation::Date, foundation::Date>>* touched);

  MainViewController* main_;
  // The layout whose pages and list the last distribution filled: once another is shown, they
  // let go of their records.
  ViewType given_ = ViewType::none;
  bool givenWeeks_ = false;
};
