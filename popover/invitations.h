#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "model/vmevent.h"
#include "platform/calendarstore/model.h"

class ColoredView;
class FlatButton;
class InvitationsViewController;
class QLabel;
class TableViewContainer;

// Unanswered invitations: events someone else organises that list the user as an attendee
// who has not answered (unknown or pending); a repeating one once, by its first occurrence.
namespace popover {
bool isUnansweredInvitation(const calendarstore::Event& event);
QList<VMEventPtr> unansweredInvitations(const QList<calendarstore::EventPtr>& events);
}  // namespace popover

// What the sheet asks of the popover controller.
class InvitationsViewDelegate {
 public:
  virtual ~InvitationsViewDelegate() = default;
  // "Done": dismiss the sheet and forget it.
  virtual void closeInvitations(InvitationsViewController* sheet) = 0;
};

// A page over the current layout with a title, "Done" and one day list: the pending
// invitations, or every item of one day.
class InvitationsViewController : public QWidget {
  Q_OBJECT

 public:
  // What the sheet lists; only an invitations sheet follows the invitation scans.
  enum class Kind { Invitations, Day };

  explicit InvitationsViewController(QWidget* parent = nullptr);

  // Registers ("Main", "InvitationsViewController").
  static void registerInterfaces();

  InvitationsViewDelegate* delegate() const { return delegate_; }
  void setDelegate(InvitationsViewDelegate* delegate) { delegate_ = delegate; }
  Kind kind = Kind::Invitations;

  ColoredView* navigationView = nullptr;
  QLabel* titleField = nullptr;
  TableViewContainer* tableViewContainer = nullptr;
  FlatButton* doneButton = nullptr;

  // Colours the bar, the title and "Done" for the current theme.
  void viewDidLoad();
  void OnDone();

 private:
  InvitationsViewDelegate* delegate_ = nullptr;
};
