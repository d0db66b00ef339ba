/*
 * Builds the context menu for a held event or reminder and delays the release of that item until
 * the chosen action has run. Which entries appear depends on the calendar's write permission, the
 * completion state, the map place and the invitation status.
 */
#include "views/week-grid/itemmenu.h"

#include <QMenu>
#include <QTimer>

#include "model/mapplace.h"
#include "platform/foundation/localization.h"

using foundation::tr;

namespace {

// An empty action still adds its entry, which then does nothing when chosen.
void add(QMenu* menu, const char* title, const std::function<void()>& action) {
  QAction* item = menu->addAction(tr(title));
  if (action) QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
}

}  // namespace

bool isWritable(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (event)
    return event->event && event->event->calendar && event->event->calendar->allowsContentModifications;
  return reminder && reminder->reminder && reminder->reminder->calendar &&
         reminder->reminder->calendar->allowsContentModifications;
}

QMenu* makeItemMenu(QWidget* parent, const VMEventPtr& event, const VMReminderPtr& reminder,
                    const ItemMenuActions& actions) {
  auto* menu = new QMenu(parent);
  // The menu deletes itself once closed, so a caller must not delete it or use the pointer
  // afterwards.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool writable = isWritable(event, reminder);
  if (!event && reminder && writable) {
    // Read once while the menu is built, so the action requests the opposite of what the entry
    // showed, even if the reminder changes meanwhile.
    const bool completed = reminder->reminder->isCompleted;
    add(menu, completed ? "Not Completed" : "Complete", [actions, completed] {
      if (actions.complete) actions.complete(!completed);
    });
    menu->addSeparator();
  }
  add(menu, "Mail", actions.mail);
  add(menu, "Copy Link", actions.copyLink);
  if (hasMapPlace(event, reminder)) add(menu, "Maps", actions.maps);
  menu->addSeparator();
  add(menu, "Copy", actions.copy);
  add(menu, "Duplicate", actions.duplicate);
  if (writable && (!event || !event->invitationStatus)) {
    menu->addSeparator();
    add(menu, "Delete", actions.remove);
  }
  return menu;
}

// `context` guards both the connection and the timer: if it is destroyed within the half second,
// `release` is not called.
void releaseAfterClosing(QMenu* menu, QObject* context, std::function<void()> release) {
  QObject::connect(menu, &QMenu::aboutToHide, context,
                   [context, release] { QTimer::singleShot(500, context, [release] { release(); }); });
}
