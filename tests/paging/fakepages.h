#pragma once

#include <QPainter>
#include <QWidget>
#include <optional>

#include "model/viewtype.h"
#include "paging/pagerbase.h"
#include "resources/interfaceregistry.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pagingtest {

using foundation::Date;

// A page of any period kind that remembers what it was told and draws it, so tests read
// the pages and renders show the strip.
class FakePage : public QWidget {
 public:
  using QWidget::update;
  explicit FakePage(QWidget* parent = nullptr) : QWidget(parent) {}

  void update(Date date, bool) { setDate(date); }
  void update(Date date, ViewType layout) {
    setDate(date);
    layout_ = layout;
  }
  void update(Date date) { setDate(date); }
  void setDate(Date date) {
    date_ = date;
    ++dateCalls;
    QWidget::update();
  }
  std::optional<Date> selectedDate() const { return date_; }
  ViewType type() const { return layout_; }
  void setAppointments(paging::Appointments appointments) {
    items_ = std::move(appointments);
    ++itemCalls;
  }
  const paging::Appointments& appointments() const { return items_; }
  void setVisibleMonth(bool visible) { visibleFlag = visible; }
  void setVisibleWeek(bool visible) { visibleFlag = visible; }
  template <class T>
  void setDelegate2(T* delegate) {
    delegate2 = delegate;
  }
  template <class T>
  void setDelegate(T* delegate) {
    monthDelegate = delegate;
  }

  // The date as the test reads it, "2026-07-01".
  QString day() const;

  int dateCalls = 0;
  int itemCalls = 0;
  bool visibleFlag = false;
  void* delegate2 = nullptr;
  void* monthDelegate = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<Date> date_;
  ViewType layout_ = ViewType::none;
  paging::Appointments items_;
};

// Registers FakePage under the page layouts the pagers load.
void registerFakePages();

}  // namespace pagingtest
