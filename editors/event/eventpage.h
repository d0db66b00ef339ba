#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

#include "model/vmevent.h"
#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

class DataHelper;
class EventPage;
class QWidget;

// What the event page holds when it asks to be saved: the values of its fields as the user
// left them. The page only collects them; the popover controller writes the store.
struct EventPageFields {
  QString title;
  QString location;
  std::optional<calendarstore::Coordinate> currentLocation;  // of the picked place, if any
  QString notes;                                             // without the colour tag
  QString url;
  calendarstore::CalendarPtr currentCalendar;
  std::optional<QTimeZone> currentTimeZone;  // none: floating
  bool allDay = false;
  foundation::Date dateStart = 0;  // the moments the page's pickers stand for
  foundation::Date dateEnd = 0;
  std::optional<QList<calendarstore::Participant>> currentAttendees;
  std::optional<calendarstore::RecurrenceRule> currentRepeat;
  std::optional<calendarstore::RecurrenceEnd> currentEnd;
  double currentTravelTime = 0;  // seconds
  std::optional<calendarstore::StructuredLocation> currentStartLocation;
  std::optional<QString> currentRouting;
  calendarstore::Availability currentAvailability = calendarstore::Availability::Busy;
  int currentPrivacyLevel = 0;
  std::optional<QList<calendarstore::Alarm>> currentAlarms;
  QStringList currentAttachments;      // the files the event's attachment folder must hold
  std::optional<QColor> currentColor;  // none: the calendar's colour
  bool saveCurrentColor = false;       // the colour was picked as a new custom colour
  QList<QColor> currentColors;         // the page's custom-colour list
};

// The page's requests, answered by the popover controller. Called on the main thread.
class EventViewDelegate {
 public:
  virtual ~EventViewDelegate() = default;
  // Back (and Escape while it shows); the page is dismissed without saving.
  virtual void closeEventEditor(EventPage* page) = 0;
  // Cancel (and Escape while only it shows).
  virtual void cancelEventEditor(EventPage* page) = 0;
  // Save of an existing event; `replyOnly` for the user's answer to an invitation, which
  // the page has already set as the user's participant status.
  virtual void saveEditedEvent(EventPage* page, bool replyOnly) = 0;
  // Save of a new, duplicated or date-given event.
  virtual void saveNewEvent(EventPage* page) = 0;
  virtual void deleteEvent(EventPage* page) = 0;
};

// The event page as the popover controller sees it: what the opener sets before presenting
// it and what the writes read. The page's widget registers as ("Main", "EventViewController").
class EventPage {
 public:
  virtual ~EventPage() = default;
  virtual QWidget* pageWidget() = 0;

  virtual void setDelegate(EventViewDelegate* delegate) = 0;
  virtual void setDataHelper(DataHelper* dataHelper) = 0;
  // The event opened, or the template of a new event.
  virtual void setCurrentEvent(const VMEventPtr& event) = 0;
  virtual void setCurrentCalendar(const calendarstore::CalendarPtr& calendar) = 0;
  // New events only.
  virtual void setStartDate(std::optional<foundation::Date> start) = 0;
  virtual void setEndDate(std::optional<foundation::Date> end) = 0;
  virtual void setForceDate(bool forceDate) = 0;
  virtual void setBackButtonHidden(bool hidden) = 0;

  virtual VMEventPtr currentEvent() const = 0;
  virtual bool currentEventIsCopy() const = 0;
  virtual bool forceDate() const = 0;
  // Set just before the page hands something to another application: the popover may
  // then close with the page on it.
  virtual bool closePopover() const = 0;
  virtual EventPageFields fields() const = 0;
};
