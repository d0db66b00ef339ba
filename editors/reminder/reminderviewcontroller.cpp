// The page: its form assembled from the row files, what it hands its delegate, and Tab.
#include "editors/reminder/reminderviewcontroller.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "agenda/datahelper.h"
#include "app/appdelegate.h"
#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "model/eventstoremanager.h"
#include "resources/interfaceregistry.h"

// Only builds the controls. Filling them waits for viewDidLoad(), which leaves time for the
// setters to hand over the reminder, calendar and start date.
ReminderViewControllerMac::ReminderViewControllerMac(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  buildForm();
}

ReminderViewControllerMac::~ReminderViewControllerMac() = default;

void ReminderViewControllerMac::registerInterfaces() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Main", "ReminderViewController",
      [](QWidget* parent) { return new ReminderViewControllerMac(parent); });
}

void ReminderViewControllerMac::buildForm() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The bars go straight into the root layout, outside the scroll area, so they stay in place
  // while the form scrolls. They are built before scrollView is created, so buildBars() must not
  // use it.
  buildBars(root);

  scrollView = new QScrollArea(this);
  // The form follows the viewport's width; with the horizontal bar off, anything wider couldn't be
  // reached by a scroll bar.
  scrollView->setWidgetResizable(true);
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 1, 0, 1);
  column->setSpacing(1);
  buildTitleRows(column);
  buildDateRows(column);
  buildRepeatRows(column);
  buildListRows(column);
  buildMoreRows(column);
  // Takes the spare height, so a short form keeps its rows packed at the top.
  column->addStretch(1);
  scrollView->setWidget(form);
  root->addWidget(scrollView, 1);
}

void ReminderViewControllerMac::setBackButtonHidden(bool hidden) {
  // Remembered as well as applied, because the call may come before the page is loaded.
  backHidden_ = hidden;
  if (loaded_ && hidden) backButton->hide();
}

ReminderPageFields ReminderViewControllerMac::fields() const {
  ReminderPageFields f;
  f.title = theTitle->text();
  f.location = locationRow->location->text();
  // A place typed without a valid position is handed over as text alone, with currentLocation left
  // empty.
  if (maps::isValid(locationRow->currentLocation()))
    f.currentLocation = calendarstore::Coordinate{locationRow->currentLocation().latitude,
                                                  locationRow->currentLocation().longitude};
  f.proximity = proximity->selectedSegment();
  f.notes = notes->toPlainText();
  f.url = url->text();
  f.onADay = onADay->isOn();
  f.allDay = allDay->isOn();
  // Dates of a reminder the user left alone stay as stored, with the alarms they come from.
  f.datesChanged = !currentReminder_ || forceDate_ || datesEdited_;
  // Both moments come from the time pickers, so these must carry the right day too and be kept in
  // step with the day pickers, even for an all-day reminder.
  f.dateStart = dateStartTime->dateValue();
  f.dateEnd = dateEndTime->dateValue();
  f.priority = priority->selectedSegment();
  f.currentRepeat = currentRepeat;
  f.currentEnd = currentEnd;
  f.currentCalendar = currentCalendar;
  f.currentAttachments = currentAttachments;
  colorView->writeFields(f);
  return f;
}

EventStoreManager& ReminderViewControllerMac::manager() const {
  // Falls back to the shared store, so this works before a data helper is set.
  return dataHelper_ ? dataHelper_->manager() : EventStoreManager::shared();
}

void ReminderViewControllerMac::commonEnding() {
  showToolbar(false, false);
  updateSaveButton();
}

// Must run again whenever the natural-language line, the day switches, the repeat or its end
// change, since those decide which controls are stops. It keeps two orders: keyOrder_, which
// focusNextPrevChild() walks, and Qt's own focus chain, which also holds two controls that are not
// stops.
void ReminderViewControllerMac::updateKeyViewLoop() {
  QList<QWidget*> order;
  if (!naturalInput->isHidden()) order << naturalInput;
  order << theTitle << locationRow->location << onADay;
  if (onADay->isOn()) {
    order << allDay;
    order << dateStart;
    if (!allDay->isOn()) order << dateStartTime;
    order << dateEnd;
    if (!allDay->isOn()) order << dateEndTime;
    order << repeating;
    if (currentRepeat) {
      order << repeatingEnd;
      if (currentEnd)
        order << (currentEnd->endDate ? static_cast<QWidget*>(repeatingEndDate) : repeatingEndCount);
    }
  }
  order << priority << calendar << url << notes << attachmentsRow->attachmentsAdd;
  // Copied before the two insertions below, which therefore reach Qt's chain but not the loop.
  keyOrder_ = order;
  // The controls that take no Tab stop stand in the chain where they show, so Tab from one the
  // pointer focused goes on to the stop beside it.
  order.insert(order.indexOf(url), colorView->color);
  order.insert(order.indexOf(attachmentsRow->attachmentsAdd), attachmentsRow->attachments);
  for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order.at(i), order.at(i + 1));
}

// Tab walks the loop alone and never leaves the page: from its last control back to its first,
// and from a control outside it (the colour button, a token) on to the next one in it.
bool ReminderViewControllerMac::focusNextPrevChild(bool next) {
  QWidget* focused = QApplication::focusWidget();
  // With the focus outside the page, Qt's usual handling applies.
  if (!focused || !isAncestorOf(focused)) return QWidget::focusNextPrevChild(next);
  const auto takesTab = [this](QWidget* w) {
    // Checked at the time of the key press, as a control may have been hidden or disabled since
    // the loop was laid.
    return w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
  };
  qsizetype at = -1;
  // The focus can sit in a child of a stop, such as a segment's button inside the priority row, so
  // the search climbs the parents until one is in the loop.
  for (QWidget* w = focused; w && w != this && at < 0; w = w->parentWidget()) at = keyOrder_.indexOf(w);
  QWidget* target = nullptr;
  if (at >= 0) {
    const qsizetype n = keyOrder_.size();
    for (qsizetype step = 1; step <= n && !target; ++step) {
      // The double modulo keeps the index in range when going back: with 8 stops, one step back
      // from 0 gives (-1 % 8 + 8) % 8 = 7. The last step returns to the starting stop, so a lone
      // stop keeps the focus.
      QWidget* candidate = keyOrder_[((next ? at + step : at - step) % n + n) % n];
      if (takesTab(candidate)) target = candidate;
    }
  } else {
    // From a control outside the loop the walk follows Qt's chain, and ends without a target once
    // it is back at the focused control.
    for (QWidget* w = next ? focused->nextInFocusChain() : focused->previousInFocusChain();
         w && w != focused && !target; w = next ? w->nextInFocusChain() : w->previousInFocusChain())
      if (keyOrder_.contains(w) && takesTab(w)) target = w;
  }
  if (!target) return false;
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  scrollView->ensureWidgetVisible(target);
  return true;
}

void ReminderViewControllerMac::fitPopUpButton(PopUpButton* button) {
  if (button->currentIndex() < 0) return;
  int width = button->fullFormWidth();
  // Leaves 152 pixels of the page's width free: on a page 400 wide the button gets at most 248. At
  // 152 or less the cap would be zero or negative, so it is skipped.
  if (this->width() > 152) width = qMin(width, this->width() - 152);
  button->setFixedWidth(width);
}

void ReminderViewControllerMac::leavingForApplication() {
  if (AppDelegate* app = AppDelegate::shared()) app->setLastApp(std::nullopt);
  // Set even when there is no AppDelegate; the popover controller can read it through
  // closePopover().
  closePopover_ = true;
}
