/*
 * Drives the day list with pointer, wheel and leave events and checks plain values: row heights,
 * menu and action titles, colours and row indexes. Tests load rows with show() and then aim at a
 * row, because the menu is built for the hovered row. What the list asks of its owner lands in
 * owner.calls as "request:title" in the order asked, so one string list proves both. Several tests
 * call show() again midway, to prove that menus, swipe handlers and highlights do not hang on a
 * row index.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "controls/coloredviews.h"
#include "resources/interfaceregistry.h"
#include "tests/views/day-list/daylistfixture.h"
#include "views/day-list/daylistinterfaces.h"

namespace daylisttest {
namespace {

// The menu as text: titles, "-" for separators.
QStringList entries(const QMenu* menu) {
  QStringList out;
  if (!menu) return out;
  for (const QAction* action : menu->actions()) out.append(action->isSeparator() ? "-" : action->text());
  return out;
}

QStringList titles(const QList<TableRowAction>& actions) {
  QStringList out;
  for (const TableRowAction& action : actions) out.append(action.title);
  return out;
}

// Gives the first entry with this title, or null when there is none. Callers trigger the result at
// once, so ask for titles the menu holds.
QAction* find(const QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions())
    if (action->text() == title) return action;
  return nullptr;
}

class FakeDay : public DayCellView {
 public:
  QList<VMAppointmentPtr> appointments() const override { return shown; }
  std::optional<QColor> highlightColor() const override { return colour; }
  void setHighlightColor(std::optional<QColor> c) override { colour = c; }
  void redisplay() override { ++redisplays; }
  QList<VMAppointmentPtr> shown;
  std::optional<QColor> colour;
  int redisplays = 0;
};

// Six weeks of seven days, 42 cells. dayLabels() hands out pointers into the vector, so days must
// keep its size once the list has the grid; growing it could move the cells. The cast undoes the
// const of dayLabels(), which is allowed because the test's grid is not const itself.
class FakeGrid : public MonthGridView {
 public:
  FakeGrid() : days(42) {}
  std::optional<QList<DayCellView*>> dayLabels() const override {
    QList<DayCellView*> cells;
    for (const FakeDay& day : days) cells.append(const_cast<FakeDay*>(&day));
    return cells;
  }
  std::vector<FakeDay> days;
};

using ListView = DayList;

TEST_F(ListView, rowHeightsFollowTheListTextSize) {
  const VMEventPtr located = event("Located", "2026-03-25T15:00", "2026-03-25T16:00");
  located->event->location = "Room 4";
  const QList<TableEventsPtr> rows = {
      header("Today"),
      row(located, "15:00 - 16:00"),
      row(event("Holiday", "2026-03-25T00:00", "2026-03-26T00:00", {.allDay = true}), "[all day]"),
      row(event("Timed", "2026-03-25T17:00", "2026-03-25T18:00"), "17:00 - 18:00"),
  };
  struct Case {
    int fontLists;
    QList<int> heights;
  };
  // Heights are in the order of rows. From text size 0, one step changes a header by 2 points, the
  // row with a place by 3, the all-day row by 1 and the timed row by 2: at -4 the header is 38 - 8
  // = 30 and the placed row 65 - 12 = 53. Size 9 gives the heights of size 4, so growth stops at a
  // limit.
  for (const Case& c : {Case{-4, {30, 53, 24, 37}}, Case{0, {38, 65, 28, 45}}, Case{4, {46, 77, 32, 53}},
                        Case{9, {46, 77, 32, 53}}}) {
    set("fontLists", c.fontLists);
    show(rows);
    QList<int> heights;
    for (int i = 0; i < rows.size(); ++i) heights.append(int(list.heightOfRow(i)));
    EXPECT_EQ(heights, c.heights) << "fontLists " << c.fontLists;
    EXPECT_EQ(list.tableView()->rectOfRow(3).height(), c.heights[3]);
  }
  // Four rows have the indexes 0 to 3, so 4 is the first outside; it gets a token height instead
  // of a read past the end.
  EXPECT_EQ(list.heightOfRow(4), 0.5) << "a row index outside the rows";
  EXPECT_TRUE(list.isGroupRow(0));
  EXPECT_FALSE(list.isGroupRow(1));
  EXPECT_FALSE(list.isGroupRow(9));
}

TEST_F(ListView, clicksOpenItemRowsOnceAndLeaveNoSelection) {
  show({header("Wednesday"), row(event("Standup", "2026-03-25T15:00", "2026-03-25T15:15"), "15:00 - 15:15"),
        row(reminder("Call Ann"))});
  click(centreOf(0));
  EXPECT_TRUE(owner.calls.isEmpty()) << "a header opens nothing";
  click(centreOf(1));
  click(centreOf(2));
  EXPECT_EQ(owner.calls, QStringList({"open:Standup", "open:Call Ann"}));
  EXPECT_EQ(list.tableView()->selectedRow(), -1);

  // Deselecting must not hang on the request to the owner: with no owner set there is nobody to
  // tell, yet the row must end up unselected.
  list.setCustomdelegate(nullptr);
  click(centreOf(1));
  EXPECT_EQ(list.tableView()->selectedRow(), -1) << "still deselects without an owner";
}

TEST_F(ListView, hoverTintsTheRowAndLightsEveryDayOfTheItem) {
  FakeGrid grid;
  const VMEventPtr weekly = event("Yoga", "2026-03-25T18:00", "2026-03-25T19:00");
  const VMEventPtr nextWeek =
      event("Yoga", "2026-04-01T18:00", "2026-04-01T19:00", {.calendar = work});  // same item, own colour
  const VMEventPtr other = event("Dentist", "2026-03-25T16:00", "2026-03-25T17:00");
  // Day 10 holds both items and takes the colour of the one that matches the hovered row. Day 17
  // holds another record of the same item from the work calendar, so it lights up in that
  // calendar's colour.
  grid.days[10].shown = {weekly, other};
  grid.days[17].shown = {nextWeek};
  grid.days[20].shown = {other};
  grid.days[20].colour = QColor(Qt::black);  // lit by something else
  list.setMonthView(&grid);
  show({header("Wednesday"), row(weekly, "18:00 - 19:00"), row(other, "16:00 - 17:00")});

  moveTo(centreOf(1));
  EXPECT_EQ(list.hoveredRowIndex, 1);
  EXPECT_EQ(grid.days[10].colour, weekly->color);
  EXPECT_EQ(grid.days[17].colour, work->color) << "each day in the colour of its own record";
  QColor tint = weekly->color;
  tint.setAlphaF(0.3f);
  EXPECT_EQ(list.tableView()->rowViewAtRow(1, false)->backgroundColor(), tint);

  moveTo(centreOf(0));
  EXPECT_EQ(list.hoveredRowIndex, 0);
  EXPECT_FALSE(grid.days[10].colour.has_value()) << "moving to a header clears the highlight";
  EXPECT_EQ(list.tableView()->rowViewAtRow(1, false)->backgroundColor().alpha(), 0);

  moveTo(centreOf(2));
  // sendEvent() delivers the event before it returns, so the checks can follow directly. It takes
  // no ownership either, so the same stack object serves again further down.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(list.viewport(), &leave);
  EXPECT_EQ(list.hoveredRowIndex, -1);
  EXPECT_FALSE(grid.days[20].colour.has_value()) << "leaving clears every day cell";
  // Day 0 holds no item. After three moves and one exit it was redrawn once, so moving from row to
  // row does not repaint the whole grid each time.
  EXPECT_EQ(grid.days[0].redisplays, 1);
  EXPECT_EQ(list.tableView()->rowViewAtRow(2, false)->backgroundColor().alpha(), 0);

  // The rows changed under the pointer: leaving still clears what it lit.
  moveTo(centreOf(1));
  ASSERT_TRUE(grid.days[10].colour.has_value());
  // Row 1 no longer exists from here on, so the cleanup cannot look up the hovered row's item and
  // clear its days from there; it has to work without that row.
  show({header("Wednesday")});
  QCoreApplication::sendEvent(list.viewport(), &leave);
  EXPECT_FALSE(grid.days[10].colour.has_value()) << "a reload does not keep the grid lit";
  EXPECT_FALSE(grid.days[17].colour.has_value());
}

TEST_F(ListView, contextMenuOffersWhatTheItemAllows) {
  VMEventPtr invitation = event("Review", "2026-03-25T15:00", "2026-03-25T16:00");
  invitation->invitationStatus = calendarstore::ParticipantStatus::Pending;
  VMEventPtr placed = event("Lunch", "2026-03-25T12:00", "2026-03-25T13:00", {.calendar = readOnly});
  placed->event->structuredLocation =
      calendarstore::StructuredLocation{"Café", calendarstore::Coordinate{52.5, 13.4}};
  VMEventPtr addressed = event("Dinner", "2026-03-25T19:00", "2026-03-25T21:00", {.calendar = readOnly});
  addressed->event->location = "Trattoria Roma, Kastanienallee 20";
  VMReminderPtr placedTask = reminder("Buy milk", wall("2026-03-25T18:00"));
  placedTask->reminder->alarms = {calendarstore::Alarm{
      0, std::nullopt, calendarstore::StructuredLocation{"Shop", calendarstore::Coordinate{1, 2}},
      calendarstore::AlarmProximity::Enter}};
  struct Case {
    TableEventsPtr row;
    QStringList menu;
  };
  // Read together, the cases give the rules. Delete needs a writable calendar and no pending
  // invitation; Duplicate is there for events, even read-only ones, and for reminders with a date;
  // Maps needs a place. A separator comes with the group after it: the undated read-only reminder
  // has neither Duplicate nor Delete, so its menu ends at Copy Link.
  const QList<Case> cases = {
      {row(event("Plain", "2026-03-25T15:00", "2026-03-25T16:00"), "x"),
       {"Mail", "Copy Link", "-", "Duplicate", "-", "Delete"}},
      {row(invitation, "x"), {"Mail", "Copy Link", "-", "Duplicate"}},
      {row(event("Closed", "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = readOnly}), "x"),
       {"Mail", "Copy Link", "-", "Duplicate"}},
      {row(placed, "x"), {"Maps", "Mail", "Copy Link", "-", "Duplicate"}},
      // A place given as text alone is searched for by the map.
      {row(addressed, "x"), {"Maps", "Mail", "Copy Link", "-", "Duplicate"}},
      {row(reminder("Undated")), {"Mail", "Copy Link", "-", "Delete"}},
      {row(reminder("Read-only undated", std::nullopt, false, readOnly)), {"Mail", "Copy Link"}},
      {row(placedTask), {"Maps", "Mail", "Copy Link", "-", "Duplicate", "-", "Delete"}},
  };
  for (const Case& c : cases) {
    show({header("Wednesday"), c.row});
    // menuForEvent() takes no position and goes by the hovered row, so the pointer has to reach
    // row 1 before the call.
    moveTo(centreOf(1));
    const std::unique_ptr<QMenu> menu = list.menuForEvent();
    EXPECT_EQ(entries(menu.get()), c.menu) << c.row->tableIdentifier->toStdString();
  }
  moveTo(centreOf(0));
  EXPECT_EQ(list.menuForEvent(), nullptr) << "no menu on a header";
  show({});
  EXPECT_EQ(list.menuForEvent(), nullptr) << "no menu on an empty list";
}

TEST_F(ListView, rightClickBeforeAnyHoverGivesNoMenu) {
  show({header("Wednesday"), row(reminder("Call Ann"))});
  EXPECT_EQ(list.menuForEvent(), nullptr);
}

TEST_F(ListView, aRightClickOnACellPopsUpItsMenuAndATickOpensNothing) {
  show({header("Wednesday"), row(reminder("Call Ann"))});
  moveTo(centreOf(1));
  click(centreOf(1), Qt::RightButton);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the cell passes the request on to the list";
  EXPECT_EQ(entries(menu), QStringList({"Mail", "Copy Link", "-", "Delete"}));
  // An open popup takes the application's mouse input, so it has to go before the click on the
  // checkbox.
  menu->close();

  auto* cell = qobject_cast<TableCellViewReminder*>(list.tableView()->viewAtRow(1, false));
  set("reminderCompleting", 1);
  // The point is mapped from the checkbox to the list and the click goes to the window, so Qt
  // itself decides which widget receives it. A click sent straight to the box would prove nothing
  // about the row.
  QTest::mouseClick(list.windowHandle(), Qt::LeftButton, {}, cell->checkBox->mapTo(&list, QPoint(10, 10)));
  EXPECT_TRUE(cell->checkBox->isChecked());
  EXPECT_TRUE(owner.calls.isEmpty()) << "the box takes the click, the row does not open";
}

TEST_F(ListView, menuActsOnItsItemAfterAReload) {
  show({header("Wednesday"), row(event("Standup", "2026-03-25T15:00", "2026-03-25T15:15"), "x"),
        row(reminder("Call Ann"))});
  moveTo(centreOf(1));
  // The entries are bound to Standup here. After the reload index 1 belongs to Water plants, so an
  // entry that looked up the hovered row when triggered would delete the wrong item.
  const std::unique_ptr<QMenu> menu = list.menuForEvent();
  ASSERT_TRUE(menu);
  // The store changes while the menu is open: other rows, same hovered index.
  show({header("Wednesday"), row(reminder("Water plants")), row(reminder("Call Ann"))});
  find(menu.get(), "Delete")->trigger();
  find(menu.get(), "Duplicate")->trigger();
  find(menu.get(), "Copy Link")->trigger();
  EXPECT_EQ(owner.calls, QStringList({"delete:Standup", "duplicate:Standup", "link:Standup"}));

  // The menu was built while there was an owner, so its entries must look for the owner when
  // triggered and not keep the earlier one.
  list.setCustomdelegate(nullptr);
  find(menu.get(), "Mail")->trigger();
  EXPECT_EQ(owner.calls.size(), 3) << "dropped without an owner";
}

TEST_F(ListView, swipeActionsOfferDeleteOnlyWhereTheItemMayChange) {
  VMEventPtr invitation = event("Review", "2026-03-25T15:00", "2026-03-25T16:00");
  invitation->invitationStatus = calendarstore::ParticipantStatus::Accepted;
  VMEventPtr pending = event("Offsite", "2026-03-25T15:00", "2026-03-25T16:00");
  pending->invitationStatus = calendarstore::ParticipantStatus::Pending;
  VMEventPtr closedInvitation =
      event("Board", "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = readOnly});
  closedInvitation->invitationStatus = calendarstore::ParticipantStatus::Pending;
  struct Case {
    TableEventsPtr row;
    QStringList leading;
    QStringList trailing;
  };
  // These rules are not those of the context menu. A pending invitation on a writable calendar has
  // Delete here but not there, and a read-only event has Duplicate there but not here. A read-only
  // reminder with a date gets Duplicate, while an undated one does not, even when writable.
  const QList<Case> cases = {
      {row(event("Plain", "2026-03-25T15:00", "2026-03-25T16:00"), "x"),
       {"Mail", "Copy Link", "Duplicate"},
       {"Delete"}},
      {row(invitation, "x"), {"Mail", "Copy Link", "Duplicate"}, {"Delete"}},
      {row(pending, "x"), {"Mail", "Copy Link", "Duplicate"}, {"Delete"}},
      {row(closedInvitation, "x"), {"Mail", "Copy Link"}, {}},
      {row(event("Closed", "2026-03-25T15:00", "2026-03-25T16:00", {.calendar = readOnly}), "x"),
       {"Mail", "Copy Link"},
       {}},
      {row(reminder("Undated")), {"Mail", "Copy Link"}, {"Delete"}},
      {row(reminder("Dated", wall("2026-03-25T18:00"), false, readOnly)),
       {"Mail", "Copy Link", "Duplicate"},
       {}},
  };
  for (const Case& c : cases) {
    show({header("Wednesday"), c.row});
    EXPECT_EQ(titles(list.rowActions(1, TableRowAction::Edge::Leading)), c.leading);
    EXPECT_EQ(titles(list.rowActions(1, TableRowAction::Edge::Trailing)), c.trailing);
  }
  EXPECT_TRUE(list.rowActions(0, TableRowAction::Edge::Leading).isEmpty()) << "none on headers";
  EXPECT_TRUE(list.rowActions(7, TableRowAction::Edge::Trailing).isEmpty());
}

TEST_F(ListView, swipeHandlersHoldTheirRowAndItsColours) {
  show({header("Wednesday"), row(reminder("Call Ann", wall("2026-03-25T18:00")))});
  const QList<TableRowAction> leading = list.rowActions(1, TableRowAction::Edge::Leading);
  const QList<TableRowAction> trailing = list.rowActions(1, TableRowAction::Edge::Trailing);
  EXPECT_EQ(leading[0].background, QColor(27, 173, 248));
  EXPECT_EQ(leading[1].background, QColor(226, 69, 76));
  EXPECT_EQ(leading[2].background, QColor(99, 218, 56));
  EXPECT_EQ(trailing[0].style, TableRowAction::Style::Destructive);
  // Just a header is left now, so handlers that went back to row 1 would find no item there.
  show({header("Thursday")});
  for (const TableRowAction& action : leading + trailing) action.handler();
  EXPECT_EQ(owner.calls,
            QStringList({"mail:Call Ann", "link:Call Ann", "duplicate:Call Ann", "delete:Call Ann"}));
}

TEST_F(ListView, draggingARowSidewaysRevealsItsActions) {
  show({header("Wednesday"), row(event("Standup", "2026-03-25T15:00", "2026-03-25T15:15"), "15:00 - 15:15"),
        row(reminder("Call Ann"))});
  const QRect standup = rowRect(1);
  // Dragging 120 points to the left uncovers the trailing side, hence the negative offset and the
  // single Delete action. The 20-point drag at the end is too short to leave the row open.
  drag(standup.center(), standup.center() - QPoint(120, 0));
  ASSERT_EQ(list.swipedRow(), 1);
  TableRowView* rowView = list.tableView()->rowViewAtRow(1, false);
  ASSERT_EQ(rowView->revealedActions().size(), 1);
  EXPECT_EQ(rowView->revealedActions()[0].title, "Delete");
  EXPECT_LT(rowView->swipeOffset(), 0);
  EXPECT_TRUE(owner.calls.isEmpty()) << "a swipe opens nothing";
  render("swipe-trailing");

  // The action's rectangle is relative to its row, so the row's top left corner is added to get a
  // point in the list.
  const QRectF action = rowView->revealedActions()[0].rect;
  click(standup.topLeft() + action.center().toPoint());
  EXPECT_EQ(owner.calls, QStringList({"delete:Standup"}));
  EXPECT_EQ(list.swipedRow(), -1);

  // A short drag springs back.
  drag(standup.center(), standup.center() - QPoint(20, 0));
  EXPECT_EQ(list.swipedRow(), -1);
}

TEST_F(ListView, aTwoFingerSwipeRevealsTheLeadingActions) {
  show({header("Wednesday"), row(event("Standup", "2026-03-25T15:00", "2026-03-25T15:15"), "15:00 - 15:15")});
  const QPoint where = centreOf(1);
  // Ten steps of 30 points to the right uncover the leading side. The last one carries ScrollEnd,
  // so the gesture is finished when the checks run.
  for (int step = 0; step < 10; ++step) {
    QWheelEvent wheel(where, list.viewport()->mapToGlobal(where), QPoint(30, 0), QPoint(240, 0), Qt::NoButton,
                      Qt::NoModifier, step == 9 ? Qt::ScrollEnd : Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(list.viewport(), &wheel);
  }
  ASSERT_EQ(list.swipedRow(), 1);
  TableRowView* rowView = list.tableView()->rowViewAtRow(1, false);
  QStringList shown;
  for (const auto& action : rowView->revealedActions()) shown.append(action.title);
  EXPECT_EQ(shown, QStringList({"Mail", "Copy Link", "Duplicate"}));
  render("swipe-leading");
  click(centreOf(1) + QPoint(100, 0));  // on the row itself: closes, opens nothing
  EXPECT_EQ(list.swipedRow(), -1);
  EXPECT_TRUE(owner.calls.isEmpty());
}

TEST_F(ListView, scrollingConfiguresOnlyTheRowsThatAppear) {
  QList<TableEventsPtr> rows;
  // Row indexes divisible by 8 are headers, 50 of the 400. Building all rows at once would show in
  // the counter below.
  for (int i = 0; i < 400; ++i)
    rows.append(i % 8 == 0
                    ? header(QString("Day %1").arg(i))
                    : row(event(QString("Event %1").arg(i), "2026-03-25T15:00", "2026-03-25T16:00"), "x"));
  show(rows);
  const int first = list.tableView()->rowsConfigured();
  EXPECT_GT(first, 10);
  EXPECT_LT(first, 20) << "only the screenful is built";
  list.tableView()->resetRowsConfigured();
  // Kept for its address: while row 5 stays on screen it must keep this very widget, not get a new
  // or reused one.
  QWidget* kept = list.tableView()->viewAtRow(5, false);
  list.verticalScrollBar()->setValue(45);
  EXPECT_LE(list.tableView()->rowsConfigured(), 2);
  const QPoint where(100, 100);
  // An angle of -120 is one notch of an ordinary mouse wheel. It comes without a pixel distance or
  // a scroll phase, unlike the touchpad swipe in the test above.
  QWheelEvent wheel(where, list.viewport()->mapToGlobal(where), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list.viewport(), &wheel);
  EXPECT_GT(list.verticalScrollBar()->value(), 45) << "the mouse wheel scrolls";
  list.verticalScrollBar()->setValue(45);
  EXPECT_EQ(list.tableView()->viewAtRow(5, false), kept) << "a row that stays keeps its cell";
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
  // One point above the end of the content must hit the last row, so the row positions add up to
  // the content height.
  EXPECT_EQ(list.tableView()->rowAtPoint(QPointF(10, list.tableView()->contentHeight() - 1)), 399);
  EXPECT_NE(list.tableView()->viewAtRow(399, false), nullptr);
}

TEST(DayListLayouts, areRegisteredAndTheContainerEmbedsTheList) {
  // Registration comes first: there is no fixture here, and the lookups below read the same shared
  // registry.
  daylist::registerInterfaces();
  auto& registry = resources::InterfaceRegistry::shared();
  EXPECT_TRUE(registry.contains("", "TableView"));
  for (const auto& [identifier, nib] : TableView::cellNibs())
    EXPECT_TRUE(registry.contains("", nib)) << nib.toStdString();
  TableViewContainer container;
  container.resize(300, 200);
  container.show();
  ASSERT_NE(container.tableView, nullptr);
  EXPECT_EQ(container.tableView->parentWidget(), &container);
  EXPECT_EQ(container.tableView->size(), container.size());
}

}  // namespace
}  // namespace daylisttest
