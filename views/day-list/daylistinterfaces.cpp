/*
 * Registers factories for the list, its header row and its cell layouts under their names. Ten
 * layout names map onto two cell classes, told apart by a table of flags.
 */
#include "views/day-list/daylistinterfaces.h"

#include <mutex>

#include "resources/interfaceregistry.h"
#include "views/day-list/tableview.h"

namespace {

// Returns the base pointer so that both cell types fit the one conditional expression below.
template <typename Cell>
QWidget* cellFactory(bool hasLocation, bool hasDate, QWidget* parent) {
  return new Cell(hasLocation, hasDate, parent);
}

}  // namespace

namespace daylist {

void registerInterfaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& registry = resources::InterfaceRegistry::shared();
    registry.registerWidget("", "TableView", [](QWidget* parent) { return new TableView(parent); });
    registry.registerWidget("", "TableGroupView", [](QWidget* parent) { return new TableGroupRow(parent); });
    struct Layout {
      const char* nib;
      bool reminder, location, date;
    };
    // The flags say which optional labels the cell is built with; configureEvent and
    // configureReminder skip the ones left out. Names with equal flags, such as the plain and
    // all-day reminder, build identical cells.
    static constexpr Layout kLayouts[] = {
        {"TableCellViewEvent", false, false, true},
        {"TableCellViewEventAllday", false, false, false},
        {"TableCellViewEventLocation", false, true, true},
        {"TableCellViewEventAlldayLocation", false, true, false},
        {"TableCellViewReminder", true, false, false},
        {"TableCellViewReminderAllday", true, false, false},
        {"TableCellViewReminderDate", true, false, true},
        {"TableCellViewReminderLocation", true, true, false},
        {"TableCellViewReminderAlldayLocation", true, true, false},
        {"TableCellViewReminderDateLocation", true, true, true},
    };
    // The factory outlives this loop, so it captures its table entry by value.
    for (const Layout& layout : kLayouts)
      registry.registerWidget("", layout.nib, [layout](QWidget* parent) {
        return layout.reminder ? cellFactory<TableCellViewReminder>(layout.location, layout.date, parent)
                               : cellFactory<TableCellViewEvent>(layout.location, layout.date, parent);
      });
  });
}

}  // namespace daylist
