#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

#include "model/viewsettings.h"
#include "model/vmappointment.h"
#include "platform/foundation/date.h"
#include "platform/foundation/weakinterface.h"
#include "views/agenda/agendageometry.h"
#include "views/agenda/agendahold.h"
#include "views/agenda/agendalayout.h"
#include "views/agenda/agendaviewdelegate.h"

struct AgendaLook;

// One page of the week agenda: seven days from the selected day, the selected day across the
// top quarter and the six after it in two columns of three rows, with the events and
// reminders it is handed. A click opens an item, lists a day (on "...") or selects a day (on
// its title); dragging an item moves it by whole days; a right click opens the item menu or
// the empty-space menu. The page never touches the calendar store: it moves items in memory
// and reports every intent through its delegates.
class AgendaView : public QWidget {
  Q_OBJECT
 public:
  explicit AgendaView(QWidget* parent = nullptr);
  ~AgendaView() override;

  // The popover controller, and the pager that holds the three pages' clipboard.
  AgendaViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(AgendaViewDelegate* delegate) { delegate_ = delegate; }
  AgendaViewDelegate2* delegate2() const { return delegate2_.get(); }
  void setDelegate2(AgendaViewDelegate2* delegate) { delegate2_ = delegate; }

  // The page's first day; the given date plus seven days is its end. Neither redraws.
  void setDate(foundation::Date date);
  std::optional<foundation::Date> selectedDate() const { return selectedDate_; }
  std::optional<double> selectedDateInterval() const { return selectedDate_; }
  std::optional<foundation::Date> endDate() const { return endDate_; }
  // The records to draw (none for none); a held item stays held on its fresh record.
  void setAppointments(std::optional<QList<VMAppointmentPtr>> appointments);
  const std::optional<QList<VMAppointmentPtr>>& appointments() const { return appointments_; }
  // The settings the page shows by; a change lays it out again.
  void setViewSettings(const ViewSettings& settings);
  const ViewSettings& viewSettings() const { return settings_; }
  // Set by the pager on its middle page; the page itself does not read it.
  bool visibleMonth() const { return visibleMonth_; }
  void setVisibleMonth(bool visible) { visibleMonth_ = visible; }

  // Geometry of the current size and text size.
  AgendaGeometry geometry() const;
  qreal xForDay(foundation::Date date) const;
  qreal yForDay(foundation::Date date) const;
  bool intersectsMoreRects(const QRectF& rect) const;
  // The day under a point of the page, by calendar days from the selected day.
  std::optional<foundation::Date> dayAt(QPointF point) const;

  // What the last layout put where, for hit-testing: item rows (drawing order) and their
  // records, day titles and their days, "..." marks, and the held item's rows.
  const QList<QRectF>& appointmentRects() const;
  const QList<VMAppointmentPtr>& appointmentRectAppointments() const;
  const QList<QRectF>& dateRects() const;
  const QList<foundation::Date>& dateRectDates() const;
  const QList<QRectF>& moreRects() const;
  const QList<QRectF>& moveRects() const;

  // Everything the last layout worked out (titles, looks, texts), or none before the first.
  const AgendaLayout* pageLayout() const { return layout_.get(); }

  // What the pointer or an open item menu holds.
  const VMEventPtr& moveEvent() const { return hold_.event(); }
  const VMReminderPtr& moveReminder() const { return hold_.reminder(); }
  std::optional<foundation::Date> moveDay() const { return hold_.moveDay; }
  bool moveDragged() const { return hold_.task.dragged; }
  // The moment the empty-space menu acts on.
  std::optional<foundation::Date> newDate() const { return newDate_; }

  // Ends a hold, if there is one, and restores the popover's title.
  void cancelMove();
  // Lays the page out again and repaints it.
  void redrawAnimated();

  // The context menu on screen, while one is.
  QMenu* shownMenu() const { return shownMenu_; }

  // The menu actions.
  virtual void menuComplete();
  virtual void menuCopy();
  virtual void menuDuplicate();
  virtual void menuMail();
  virtual void menuCopyLink();
  virtual void menuMaps();
  virtual void menuDelete();
  virtual void menuPaste();
  virtual void menuNewEvent();
  virtual void menuNewReminder();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ensureLayout();
  // Shows the held item's dates as the popover's title.
  void setMoveRects(foundation::Date start, foundation::Date end, bool allDay);
  void endHold();
  void rightMouseUp(QPointF point);
  void showEmptyMenu(QPointF point);
  void popUp(QMenu* menu, QPointF point);

  WeakInterface<AgendaViewDelegate> delegate_;
  WeakInterface<AgendaViewDelegate2> delegate2_;
  std::optional<foundation::Date> selectedDate_;
  std::optional<foundation::Date> endDate_;
  bool visibleMonth_ = false;
  std::optional<QList<VMAppointmentPtr>> appointments_;
  AgendaHold hold_;
  std::optional<foundation::Date> newDate_;
  std::unique_ptr<AgendaLayout> layout_;
  std::unique_ptr<AgendaLook> look_;
  bool layoutDirty_ = true;
  ViewSettings settings_;
  AgendaSwitches switches_;            // what the last layout followed
  std::optional<QString> shownTitle_;  // the held item's title this page last sent
  QPointer<QMenu> shownMenu_;
  std::optional<std::pair<quint64, QPointF>> lastPress_;  // time and place, to tell double clicks
  QPointF pressPoint_;                                    // where a drag is measured from
};

namespace agendaview {
// Registers the page's layout ("AgendaView") with the interface registry; safe to call more
// than once.
void registerInterfaces();
}  // namespace agendaview
