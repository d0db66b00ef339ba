/*
 * Implements the layouts interface with one empty widget and a remembered layout type, while the
 * other setters do nothing. Code run against it has to cope with null from dayList() and
 * monthPage().
 */
#pragma once
// The popover controller without its calendar layouts, for tests of its pages and writes.

#include <QWidget>

#include "popover/popoverviewcontroller.h"

namespace popovertest {

class BareLayouts : public PopoverLayouts {
 public:
  QWidget* widget() override { return &body; }
  ViewType currentLayout() const override { return layout; }
  void setLayout(ViewType type, bool, bool, bool) override { layout = type; }
  void setDelegates(PopoverViewController*) override {}
  void setViewSettings(const ViewSettings&) override {}
  void showDate(foundation::Date) override {}
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>&, foundation::Date, bool) override {}
  void redisplay() override {}
  void zoom(bool) override {}
  TableView* dayList() override { return nullptr; }
  MonthGridView* monthPage() override { return nullptr; }
  void setGridTimersActive(bool, bool) override {}
  void setSearchReminders(bool) override {}
  // Held by value although widget() hands out its address: if it is given a parent, this object
  // must be destroyed before that parent, which would otherwise delete a member.
  QWidget body;
  ViewType layout = ViewType::portrait_Month;
};

}  // namespace popovertest
