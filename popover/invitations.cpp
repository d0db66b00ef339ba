/*
 * Finds the events the user has yet to answer and provides a themed page to list them on. The two
 * popover functions filter the store's events and wrap the picks as VMEvent objects; they share no
 * state with the widget, which supplies a title bar, a Done button and a list container that it
 * does not fill itself. The constructor builds the children first and then colours them, and a
 * click on Done goes out through the delegate.
 */
#include "popover/invitations.h"

#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "controls/coloredviews.h"
#include "controls/flatbutton.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "platform/foundation/localization.h"
#include "resources/interfaceregistry.h"
#include "views/day-list/tableview.h"

namespace popover {

bool isUnansweredInvitation(const calendarstore::Event& event) {
  const auto status = events::currentUserStatus(event);
  // An event for which currentUserStatus gives no value does not count as an invitation.
  return status && (*status == calendarstore::ParticipantStatus::Unknown ||
                    *status == calendarstore::ParticipantStatus::Pending);
}

QList<VMEventPtr> unansweredInvitations(const QList<calendarstore::EventPtr>& events) {
  QList<VMEventPtr> invitations;
  QSet<QString> taken;
  for (const calendarstore::EventPtr& event : events) {
    // Identifiers are recorded only for picks, so an answered occurrence does not hide a later
    // unanswered one of the same item. The first match wins, so the order of `events` decides
    // which occurrence is listed.
    if (!event || taken.contains(event->calendarItemIdentifier) || !isUnansweredInvitation(*event)) continue;
    taken.insert(event->calendarItemIdentifier);
    invitations.append(std::make_shared<VMEvent>(event));
  }
  return invitations;
}

}  // namespace popover

namespace {

const QColor kRed(221, 31, 41);
const QColor kBlue(7, 117, 174);

}  // namespace

InvitationsViewController::InvitationsViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("InvitationsViewController");
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  navigationView = new ColoredView(this);
  navigationView->setFixedHeight(40);
  auto* bar = new QHBoxLayout(navigationView);
  bar->setContentsMargins(12, 0, 8, 0);
  titleField = new QLabel(foundation::tr("Invitations"), navigationView);
  QFont font = titleField->font();
  font.setPixelSize(15);
  font.setBold(true);
  titleField->setFont(font);
  doneButton = new FlatButton(foundation::tr("Done"), navigationView);
  doneButton->setFixedSize(60, 24);
  // A title only: the bar behind it is the button's background.
  doneButton->setButtonColor(Qt::transparent);
  doneButton->setActiveButtonColor(Qt::transparent);
  doneButton->setBorderWidth(0);
  bar->addWidget(titleField, 1);
  bar->addWidget(doneButton);
  column->addWidget(navigationView);
  tableViewContainer = new TableViewContainer(this);
  column->addWidget(tableViewContainer, 1);
  connect(doneButton, &QAbstractButton::clicked, this, [this] { OnDone(); });
  viewDidLoad();
}

void InvitationsViewController::registerInterfaces() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Main", "InvitationsViewController",
      [](QWidget* parent) { return new InvitationsViewController(parent); });
}

// Needs the bar, title and button to exist, so the constructor calls it last. It sets its colours
// anew on each call and can be repeated after a theme change.
void InvitationsViewController::viewDidLoad() {
  const Theme theme = ThemeManager::shared().currentTheme();
  const int raw = rawValue(theme);
  QColor bar = Qt::transparent;
  QColor title = Qt::white;
  QColor done = Qt::white;
  // Light is tested first, whatever its raw value, and keeps the transparent bar. Other themes go
  // by remainder: a raw value of 4 gives a red bar, 5 a blue one and 6 the dark background, with
  // white text on each.
  if (theme == Theme::Light) {
    title = kRed;
    done = kBlue;
  } else if (raw % 3 == 1) {
    bar = kRed;
  } else if (raw % 3 == 2) {
    bar = kBlue;
  } else {
    bar = darkBackgroundColor();
  }
  navigationView->setColor(bar);
  navigationView->update();
  QPalette palette = titleField->palette();
  palette.setColor(QPalette::WindowText, title);
  titleField->setPalette(palette);
  QPalette background = this->palette();
  background.setColor(QPalette::Window,
                      ThemeManager::shared().isLight() ? QColor(Qt::white) : darkBackgroundColor());
  setPalette(background);
  doneButton->setActiveTextColor(done);
  doneButton->animateColor(doneButton->isOn());
  doneButton->setTextColor(done);
  doneButton->animateColor(doneButton->isOn());
}

void InvitationsViewController::OnDone() {
  // Without a delegate the click does nothing; the sheet does not close itself.
  if (delegate_) delegate_->closeInvitations(this);
}
