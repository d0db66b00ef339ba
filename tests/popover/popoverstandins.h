#pragma once
// What the tests of the popover controller's writes share: layouts that show nothing, and the
// alert sheets the controller opens.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "popover/popoverlayouts.h"
#include "tests/model/waituntil.h"

namespace popovertest {

class BareLayouts : public PopoverLayouts {
 public:
  QWidget* widget() override { return &body; }
  ViewType currentLayout() const override { return layout; }
  void setLayout(ViewType type, bool, bool, bool) override { layout = type; }
  void setDelegates(PopoverViewController*) override {}
  void showDate(foundation::Date) override {}
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>&, foundation::Date, bool) override {}
  void redisplay() override {}
  void zoom(bool) override {}
  TableView* dayList() override { return nullptr; }
  MonthGridView* monthPage() override { return nullptr; }
  void setGridTimersActive(bool, bool) override {}
  void setSearchReminders(bool) override {}
  QWidget body;
  ViewType layout = ViewType::portrait_Month;
};

// The alert sheet that `owner` shows, once it shows; none after the wait.
inline QMessageBox* shownAlert(QWidget& owner) {
  QMessageBox* found = nullptr;
  modeltest::waitUntil([&] {
    const auto boxes = owner.findChildren<QMessageBox*>();
    for (QMessageBox* box : boxes)
      if (box->isVisible()) found = box;
    return found != nullptr;
  });
  return found;
}

inline void answer(QMessageBox* box, const QString& button) {
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* each : box->buttons())
    if (each->text() == button) return each->click();
  FAIL() << "no button " << button.toStdString();
}

}  // namespace popovertest
