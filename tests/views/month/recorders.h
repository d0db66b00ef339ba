/*
 * Turns the calls that a month or week page makes to its delegate into plain strings, so that a
 * test can compare a run of clicks with one list. Each override appends one entry and does nothing
 * else, which keeps order and repeats. Nothing here empties the lists, so they grow over a whole
 * test.
 */
#pragma once

#include <QStringList>

#include "platform/foundation/formatting.h"
#include "views/month/datelabelview.h"
#include "views/month/monthviewdelegate.h"
#include "views/month/weekviewdelegate.h"

namespace monthtest {

inline QString wall(foundation::Date date) {
  return foundation::DateFormatter().formatPattern(date, "yyyy-MM-dd'T'HH:mm");
}
inline QString dayOf(const DateLabelView* label) {
  return label ? wall(label->date).left(10) : QString("none");
}

// Every call of a page's owner, as "request:argument".
class MonthOwner : public MonthViewDelegate {
 public:
  void monthClicked(foundation::Date month) override { calls.append("month:" + wall(month)); }
  void dateLabelClicked(DateLabelView* label) override { calls.append("day:" + dayOf(label)); }
  void newEvent(foundation::Date on) override { calls.append("event:" + wall(on)); }
  void newReminder(foundation::Date on) override { calls.append("reminder:" + wall(on)); }
  QStringList calls;
};

class WeekOwner : public WeekViewDelegate {
 public:
  void weekStripDateClicked(DateLabelView* label) override { calls.append("day:" + dayOf(label)); }
  void newEvent(std::optional<foundation::Date> start, const VMEventPtr& t) override {
    // Absent values stay visible: no start and a template give "event:none+template".
    calls.append("event:" + (start ? wall(*start) : QString("none")) + (t ? "+template" : ""));
  }
  void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& t) override {
    calls.append("reminder:" + (start ? wall(*start) : QString("none")) + (t ? "+template" : ""));
  }
  QStringList calls;
};

}  // namespace monthtest
