#pragma once

#include <QString>
#include <functional>

#include "model/vmevent.h"
#include "model/vmreminder.h"

class QMenu;
class QObject;
class QWidget;

// The item menu of the time grids (and of any view that holds an item while its menu is
// open): what it offers for an event or a reminder, and the release of the held item after
// it closes.
struct ItemMenuActions {
  std::function<void(bool completed)> complete;  // the completion to set
  std::function<void()> mail, copyLink, maps, copy, duplicate, remove;
};

// "Complete" (or "Not Completed" for a completed reminder) for reminders of writable lists,
// "Mail", "Copy Link", "Maps" where the item has a place on a map, "Copy", "Duplicate", and
// "Delete" for items of writable calendars that are not invitations.
QMenu* makeItemMenu(QWidget* parent, const VMEventPtr& event, const VMReminderPtr& reminder,
                    const ItemMenuActions& actions);

// Qt hides a menu before the chosen action fires: the release waits half a second, so the
// action still finds its item held.
void releaseAfterClosing(QMenu* menu, QObject* context, std::function<void()> release);

// Whether the item's calendar allows changes.
bool isWritable(const VMEventPtr& event, const VMReminderPtr& reminder);
