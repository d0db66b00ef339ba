/*
 * Runs the event page, which builds its form rows, fills them from a new or an existing event,
 * lays them out between a navigation bar and a toolbar, and hands saving, deleting and closing to
 * the delegate. The constructor makes the widgets and their connections; the first show runs
 * viewDidLoad, which fills the form and then clears edited_ so that the filling does not count as
 * a change. From then on saveShown decides from the title, edited_ and the calendar whether the
 * Save button shows, and saving goes by that button's visibility. Which rows show is kept in rows,
 * and relayout turns that into geometry. Text in the one-line entry is parsed later from the event
 * loop, with refreshing and refreshingWait holding back a save until the form has caught up.
 */
#include "editors/event/eventviewcontroller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QVBoxLayout>

#include "agenda/datahelper.h"
#include "editors/panels/logging.h"
#include "editors/panels/timezoneviewcontroller.h"
#include "editors/reminder/oneline.h"
#include "model/colorhelpers.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/calendar.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/popoverwindow.h"
#include "resources/interfaceregistry.h"

namespace {

const QColor kAccentBlue(7, 117, 174);
const QColor kAccentRed(221, 31, 41);
const QColor kColoredPlaceholder(235, 235, 241);

// Sets two roles because labels draw with WindowText and entry fields with Text, so the same
// helper serves both kinds of widget.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

// Fields draw on the row's own colour, so a dark row keeps its text readable.
void setFieldColors(QWidget* widget, const QColor& base, const QColor& text) {
  QPalette palette = widget->palette();
  // The groups are set one by one because the disabled one differs: its Text and ButtonText turn
  // grey so that a locked field looks inactive, while WindowText keeps the normal colour in all
  // three.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Button, base);
    palette.setColor(group, QPalette::Text, group == QPalette::Disabled ? themeGrayColor() : text);
    palette.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? themeGrayColor() : text);
    palette.setColor(group, QPalette::WindowText, text);
  }
  widget->setPalette(palette);
}

void setPlaceholderColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::PlaceholderText, color);
  widget->setPalette(palette);
}

// Leaves a bare title on the bar: border and fill are transparent and both states share one text
// colour, so pressing the button does not change its look.
void setBarButtonColors(FlatButton* button, const QColor& color) {
  button->setTextColor(color);
  button->setActiveTextColor(color);
  button->setBorderColor(Qt::transparent);
  button->setActiveBorderColor(Qt::transparent);
  button->setButtonColor(Qt::transparent);
  button->setActiveButtonColor(Qt::transparent);
}

QTimeZone systemZone() { return foundation::Calendar::current().timeZone(); }

}  // namespace

// The page takes focus itself so that keys reach keyPressEvent when no field has the caret;
// viewDidAppear relies on this for existing events.
EventViewControllerMac::EventViewControllerMac(QWidget* parent) : ModalView(parent) {
  setFocusPolicy(Qt::StrongFocus);
  makeRows();
}

// viewDidLoad points dragDelegate at this page, so the pointer is dropped here, before the members
// and base classes are destroyed.
EventViewControllerMac::~EventViewControllerMac() {
  dragDelegate = nullptr;
  mouseDelegate = nullptr;
}

void EventViewControllerMac::makeRows() {
  navigationView = new eventrows::NavigationBar(this);
  scrollView = new QScrollArea(this);
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The form is not stretched to the viewport because relayout computes its size and resizes it; a
  // resizable widget would have that size overridden.
  scrollView->setWidgetResizable(false);
  form = new QWidget;
  form->setAutoFillBackground(false);
  scrollView->setWidget(form);
  scrollView->viewport()->setAutoFillBackground(false);
  toolbarView = new eventrows::Toolbar(this);

  theTitleView = new eventrows::TextRow(tr("New Event"), form);
  allDayView = new eventrows::SwitchRow(tr("All-day"), form);
  dateStartView = new eventrows::DateRow(tr("Starts"), form);
  dateEndView = new eventrows::DateRow(tr("Ends"), form);
  dateMiddleView = new panels::TimeViewMiddle(form);
  timeZoneView = new eventrows::PopUpRow(tr("Time Zone"), form);
  calendarView = new eventrows::PopUpRow(tr("Calendar"), form);
  colorView = new panels::ColorRow(form);
  colorView->setParent(form);
  availabiltyView = new eventrows::PopUpRow(tr("Show As"), form);
  privacyView = new eventrows::SwitchRow(tr("Private"), form);
  // The two helpers have to run before the connections below, which use url although nothing in
  // this function assigns it.
  makeSecondRows();
  notesView = new eventrows::NotesRow(form);
  makePlaceRows();

  // Short names for controls that live inside the rows. They are taken before the connections and
  // before viewDidLoad, both of which use them.
  theTitle = theTitleView->field;
  QFont titleFont = theTitle->font();
  titleFont.setPixelSize(15);
  theTitle->setFont(titleFont);
  allDay = allDayView->toggle;
  dateStart = dateStartView->date;
  dateStartTime = dateStartView->time;
  dateEnd = dateEndView->date;
  dateEndTime = dateEndView->time;
  timeZone = timeZoneView->popup;
  calendar = calendarView->popup;
  availabilty = availabiltyView->popup;
  privacy = privacyView->toggle;
  notes = notesView->notes;

  connect(navigationView->backButton, &QPushButton::clicked, this, [this] { OnBack(); });
  connect(navigationView->cancelButton, &QAbstractButton::clicked, this, [this] { OnCancel(); });
  connect(navigationView->saveButton, &QAbstractButton::clicked, this, [this] { OnSave(); });
  connect(toolbarView->deleteButton, &QAbstractButton::clicked, this, [this] { OnDelete(); });
  // The lambda captures the counter's value before the increment, so Accept sends 0, Maybe 1 and
  // Decline 2. statusForTag reads the same numbers, so the order of this list must match its
  // cases.
  int tag = 0;
  for (FlatButton* reply : {toolbarView->acceptButton, toolbarView->maybeButton, toolbarView->declineButton})
    connect(reply, &QAbstractButton::clicked, this, [this, tag = tag++] { OnChangeInvitationStatus(tag); });
  // QLineEdit emits textEdited for typing but not for setText, so filling a field from code does
  // not start a parse or count as an edit. The title and link connections rely on the same thing.
  connect(toolbarView->naturalInput, &QLineEdit::textEdited, this, [this] {
    naturalInputChanged();
    updateSaveButton();
  });
  connect(theTitle, &QLineEdit::textEdited, this, [this] { titleChanged(); });
  connect(url, &QLineEdit::textEdited, this, [this] { fieldChanged(); });
  // Notes refresh only Save: typing in them leaves the toolbar and its Delete where they are.
  connect(notes, &QTextEdit::textChanged, this, [this] {
    // QTextEdit's textChanged also fires when code sets the text. The height must follow in both
    // cases, but only a change made while the notes have focus counts as an edit; loaded_ alone
    // would not do, since it is already true while viewDidLoad fills the form.
    updateNotesHeight();
    if (!loaded_ || !notes->hasFocus()) return;
    edited_ = true;
    updateSaveButton();
  });
  connect(allDay, &QAbstractButton::clicked, this, [this] { OnAllDay(); });
  connect(privacy, &QAbstractButton::clicked, this, [this] { OnPrivacyChanged(); });
  connect(calendar, &QComboBox::activated, this, [this] { OnCalendarsChanged(); });
  connect(availabilty, &QComboBox::activated, this, [this] { OnAvailabilityChanged(); });
  connect(timeZone, &QComboBox::activated, this, [this] { OnTimeZoneChanged(); });
  colorView->onColorChosen = [this] { OnColorChosen(); };

  // Rows of later parts of the form start collapsed; the set-up shows what the event needs.
  for (FormRow row :
       {FormRow::title, FormRow::location, FormRow::allDay, FormRow::dateStart, FormRow::dateEnd,
        FormRow::timeZone, FormRow::calendar, FormRow::color, FormRow::availability, FormRow::privacy,
        FormRow::url, FormRow::notes, FormRow::attachments})
    rows.show(row, true);
}

// This also steers Escape: cancelOperation tries the back button first and turns to Cancel when it
// is hidden.
void EventViewControllerMac::setBackButtonHidden(bool hidden) {
  navigationView->backButton->setHidden(hidden);
}

// Without a data helper the page works on the shared store manager, so callers need no null check.
EventStoreManager& EventViewControllerMac::storeManager() const {
  return dataHelper ? dataHelper->storeManager() : EventStoreManager::shared();
}

// The result is empty both for a new event and for an event without an invitation, so callers can
// test it without looking at currentEvent_ first.
std::optional<calendarstore::ParticipantStatus> EventViewControllerMac::invitationStatus() const {
  return currentEvent_ ? currentEvent_->invitationStatus : std::nullopt;
}

// Set-up ------------------------------------------------------------------------------------

void EventViewControllerMac::showEvent(QShowEvent* event) {
  // Set-up runs on the first show alone, while viewDidAppear runs on each one. Set-up has to come
  // first because viewDidAppear picks the focus and the buttons from the toolbar and save state it
  // leaves.
  ModalView::showEvent(event);
  if (!loaded_) viewDidLoad();
  loadContactsWhenAllowed();
  viewDidAppear();
}

void EventViewControllerMac::viewDidLoad() {
  if (loaded_) return;
  loaded_ = true;
  mouseDelegate = nullptr;
  // The place and the link rows answer their own fields.
  for (TextField* field : {theTitle, toolbarView->naturalInput}) field->customdelegate = this;
  dragDelegate = this;
  setAcceptDrops(true);
  for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime, repeatingEndDate})
    picker->customdelegate = this;
  applyTheme();
  // Delete stands unfilled on its bar; the bar colours give its title (viewWillAppear).
  setBarButtonColors(toolbarView->deleteButton, kAccentRed);

  // The menu ends up with the system zone at 0, Floating at 1, a separator at 2 and "Custom..." at
  // 3. The separator takes an index of its own, so adding or removing items shifts those after it.
  timeZone->addItem(panels::genericZoneName(QString::fromUtf8(systemZone().id())));
  timeZone->addItem(tr("Floating"));
  timeZone->insertSeparator(2);
  timeZone->addItem(tr("Custom..."));

  if (!currentEvent_) {
    endActive = true;
    currentTimeZone = systemZone();
    calendars = storeManager().eventCalendars(true);
    setNewEventDefaults();
    navigationView->navigationTitle->setText(tr("New Event"));
    navigationView->backButton->hide();
    navigationView->cancelButton->show();
    navigationView->saveButton->hide();
    setBarButtonColors(navigationView->cancelButton, kAccentBlue);
    setBarButtonColors(navigationView->saveButton, kAccentBlue);
    // A new event offers the one-line entry unless forceDate_ is set, in which case no part is
    // asked for and the toolbar gets height 0.
    showToolbar(false, !forceDate_, false);
  } else {
    const calendarstore::Event& event = *currentEvent_->event;
    // An event without a calendar counts as read-only, and so does an invitation even when its
    // calendar can be changed.
    readOnly =
        !(event.calendar && event.calendar->allowsContentModifications) || invitationStatus().has_value();
    loadFromEvent();
    fillFormFromEvent();
    lockForReadOnly();
    navigationView->navigationTitle->setText(ui::oneLine(event.title));
    // A copy offers Cancel and needs no more than a title to show Save. Any other existing event
    // starts with Back alone, and its button, titled Update, appears once there is an edit.
    if (currentEventIsCopy_) {
      navigationView->backButton->hide();
      navigationView->cancelButton->show();
      navigationView->saveButton->setTitle(tr("Save"));
      updateSaveButton();
    } else {
      endActive = true;
      navigationView->backButton->show();
      navigationView->cancelButton->hide();
      navigationView->saveButton->hide();
      navigationView->saveButton->setTitle(tr("Update"));
    }
    setBarButtonColors(navigationView->cancelButton, kAccentRed);
    setBarButtonColors(navigationView->saveButton, kAccentRed);
    const bool modifiable = event.calendar && event.calendar->allowsContentModifications;
    // With forceDate_ the bar stays folded even for an existing event. Otherwise Delete needs a
    // calendar that takes changes and no invitation, while an invitation brings the reply buttons,
    // so the two never show together.
    if (forceDate_)
      showToolbar(false, false, false);
    else
      showToolbar(modifiable && !invitationStatus(), false, invitationStatus().has_value());
  }
  fillSecondRows();
  layoutAllDay_ = allDay->isOn();
  for (PopUpButton* popup : {timeZone, calendar, availabilty}) fitPopUp(popup);
  updateNavigationTitleColor();
  updateKeyViewLoop();
  relayout();
  // What the set-up filled in is no edit.
  edited_ = false;
  // Has to follow the reset of edited_, which saveShown reads: an existing event that is not a
  // copy now hides its button, while a new event or a copy shows it if it already has a title.
  updateSaveButton();
  if (currentEvent_)
    qCInfo(lcEditors).noquote() << "event page of" << ('"' + currentEvent_->event->title + '"') << "notes"
                                << ('"' + notes->toPlainText() + '"');
}

void EventViewControllerMac::applyTheme() {
  ThemeManager& theme = ThemeManager::shared();
  const bool darkest = theme.isDarkest();
  setColor(theme.backgroundColor());
  const QColor rowColor = darkest ? darkBackgroundColor() : QColor(Qt::white);
  labelColor_ = darkest ? QColor(Qt::white) : QColor(Qt::darkGray);
  QList<eventrows::Row*> secondRows{durationView, repeatingView, repeatingEndView, travelTimeView,
                                    attendeesView};
  for (eventrows::PopUpRow* row : alarmViews) secondRows.append(row);
  for (ColoredView* row : std::initializer_list<ColoredView*>{
           theTitleView, locationView, allDayView, dateStartView, dateEndView, timeZoneView, calendarView,
           colorView, availabiltyView, privacyView, urlView, notesView, attachmentsView})
    row->setColor(rowColor);
  dateMiddleView->setColor(rowColor);
  dateMiddleView->update();
  for (eventrows::Row* row : secondRows) {
    row->setColor(rowColor);
    row->setLabelColor(labelColor_);
  }
  for (QWidget* field : std::initializer_list<QWidget*>{repeatingEndDate, repeatingEndCount,
                                                        repeatingEndView->countX, attendees})
    setFieldColors(field, rowColor, labelColor_);
  // The chosen duration stands out by its fill: the active state is white on blue, the other is
  // the label colour on a transparent ground with a grey border.
  for (FlatButton* button : durations) {
    button->setTextColor(labelColor_);
    button->setActiveTextColor(Qt::white);
    button->setBorderColor(themeGrayColor());
    button->setActiveBorderColor(kAccentBlue);
    button->setButtonColor(Qt::transparent);
    button->setActiveButtonColor(kAccentBlue);
  }
  // makeRows leaves both the form and the viewport unfilled. Here the viewport gets the theme's
  // background and is told to paint it; the form stays unfilled, so that colour shows between the
  // rows.
  QPalette formPalette = scrollView->viewport()->palette();
  formPalette.setColor(QPalette::Window, theme.backgroundColor());
  scrollView->viewport()->setPalette(formPalette);
  scrollView->viewport()->setAutoFillBackground(true);
  // The darkest themes' dark form scrolls with a light knob on its own dark ground, not the
  // desktop's light bar.
  if (darkest)
    scrollView->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: " + theme.backgroundColor().name() +
        "; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,90); border-radius: 3px; min-height: "
        "24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  setFieldColors(navigationView->backButton, theme.backgroundColor(),
                 darkest ? QColor(Qt::white) : kAccentBlue);
  navigationView->setColor(theme.backgroundColor());
  toolbarView->setColor(theme.backgroundColor());
  for (eventrows::Row* row : std::initializer_list<eventrows::Row*>{
           allDayView, dateStartView, dateEndView, timeZoneView, calendarView, availabiltyView, privacyView})
    row->setLabelColor(labelColor_);
  colorView->setLabelColor(labelColor_);
  for (QWidget* widget : std::initializer_list<QWidget*>{
           theTitle, location, dateStart, dateStartTime, dateEnd, dateEndTime, dateStartView->day,
           dateEndView->day, url, notes, toolbarView->naturalInput, openMap, openURL,
           locationRow->eventLocationResults, attachmentsRow, attachmentsRow->attachments})
    setFieldColors(widget, rowColor, labelColor_);
  // This colour holds only until updateNavigationTitleColor, which viewDidLoad calls after the
  // form is filled and which may take the event's or the calendar's colour instead.
  setTextColor(navigationView->navigationTitle, darkest ? QColor(Qt::white) : QColor(Qt::black));
  if (darkest)
    for (QWidget* field : std::initializer_list<QWidget*>{theTitle, location, url, notes, attendees})
      setPlaceholderColor(field, themeGrayColor());
  // Three cases: neutral dark themes get a grey placeholder, other themes except Light get the
  // pale one, and Light keeps the placeholder colour it has.
  if (theme.isNeutralDark())
    setPlaceholderColor(toolbarView->naturalInput, themeGrayColor());
  else if (theme.currentTheme() != Theme::Light)
    setPlaceholderColor(toolbarView->naturalInput, kColoredPlaceholder);
  QFont notesFont = notes->font();
  notesFont.setPixelSize(13);
  notes->setFont(notesFont);
}

// Colours the bars again and scrolls to the top on each show, so a page shown a second time does
// not keep its old scroll position.
void EventViewControllerMac::viewDidAppear() {
  viewWillAppear();
  scrollView->verticalScrollBar()->setValue(0);
  if (!window()) return;
  if (!currentEvent_) {
    // The one-line entry gets the caret when it is offered and the "startWithNaturalInput" setting
    // is on; in all other cases the title does.
    QLineEdit* first = !toolbarView->naturalInput->isHidden() &&
                               PlistManager::shared().defaults().boolForKey("startWithNaturalInput")
                           ? toolbarView->naturalInput
                           : theTitle;
    first->setFocus(Qt::OtherFocusReason);
  } else {
    // An existing event opens without a caret in any field. Focus goes to the page itself, so
    // Escape still arrives at keyPressEvent.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    setFocus(Qt::OtherFocusReason);
    if (currentEventIsCopy_) {
      navigationView->backButton->hide();
      navigationView->cancelButton->show();
      updateSaveButton();
    } else {
      navigationView->cancelButton->hide();
      navigationView->saveButton->setVisible(saveShown());
    }
  }
}

// Layout operations -----------------------------------------------------------------------------

// Update shows for an existing event while it has edits and its calendar takes them.
bool EventViewControllerMac::saveShown() const {
  const bool hasTitle = !theTitle->text().isEmpty();
  // A new event or a copy needs a title and nothing else, so typing "Lunch" shows Save at once.
  // Renaming an existing event shows it only if the calendar takes changes, and emptying the title
  // hides it in both cases.
  if (!currentEvent_ || currentEventIsCopy_) return hasTitle;
  return hasTitle && edited_ && !calendarLocked();
}

bool EventViewControllerMac::calendarLocked() const {
  // For an existing event the event's own calendar is asked, not currentCalendar. A missing
  // calendar counts as locked.
  const calendarstore::CalendarPtr& calendar =
      currentEvent_ ? currentEvent_->event->calendar : currentCalendar;
  return !(calendar && calendar->allowsContentModifications);
}

void EventViewControllerMac::updateSaveButton() {
  const bool hasTitle = !theTitle->text().isEmpty();
  navigationView->saveButton->setVisible(saveShown());
  // The popover's behaviour follows the title alone, not whether Save shows. On a page that is not
  // inside a PopoverWindow the cast gives null and this step is skipped.
  if (auto* popover = qobject_cast<ui::PopoverWindow*>(window()))
    popover->setBehavior(hasTitle ? ui::PopoverWindow::Behavior::ApplicationDefined
                                  : ui::PopoverWindow::Behavior::Transient);
  updateKeyViewLoop();
}

// Collects the controls that can take part right now, so it must run again whenever rows or fields
// come and go; updateSaveButton does so at its end. Alarm rows are found by adding the index to
// FormRow::alarm1, so alarms[2] belongs to alarm3, and the alarm values of that enum have to stay
// consecutive.
void EventViewControllerMac::updateKeyViewLoop() {
  QList<QWidget*> order;
  QLineEdit* natural = toolbarView->naturalInput;
  // isHidden() tells about the field's own flag and not about its parent, so the toolbar height is
  // checked as well.
  const bool naturalShown = !natural->isHidden() && toolbarHeight > 0;
  if (naturalShown) order.append(natural);
  order << theTitle << location << allDay;
  order << dateStart;
  if (!allDay->isOn()) order << dateStartTime;
  order << dateEnd;
  if (!allDay->isOn()) order << dateEndTime;
  if (rows.isShown(FormRow::timeZone)) order << timeZone;
  order << repeating;
  if (rows.isShown(FormRow::repeatEnd)) {
    order << repeatingEnd;
    if (!repeatingEndDate->isHidden()) order << repeatingEndDate;
    if (!repeatingEndCount->isHidden()) order << repeatingEndCount;
  }
  if (rows.isShown(FormRow::travelTime)) order << travelTime;
  order << calendar;
  if (rows.isShown(FormRow::attendees)) order << attendees->editor();
  if (rows.isShown(FormRow::availability)) order << availabilty;
  // The alarms and the row that adds one more.
  for (int row = 0; row < alarms.size(); ++row)
    if (rows.isShown(FormRow(std::size_t(FormRow::alarm1) + std::size_t(row)))) order << alarms[row];
  order << url << notes << attachmentsRow->attachmentsAdd;
  // Links neighbours pairwise, n controls giving n - 1 links. The list is also kept because
  // focusNextPrevChild does the wrapping and skips controls that cannot take focus.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
  keyOrder_ = order;
}

// Tab walks the loop alone: from its last control back to its first, never on to the controls
// that take no part (the colour button, the durations, the privacy switch).
bool EventViewControllerMac::focusNextPrevChild(bool next) {
  QWidget* focused = QApplication::focusWidget();
  qsizetype at = -1;
  // Focus may sit on a child inside a listed control, so the search climbs the parents until one
  // is in the list or the page is reached. If none is found, the base class moves the focus.
  for (QWidget* w = focused; w && w != this && at < 0; w = w->parentWidget()) at = keyOrder_.indexOf(w);
  if (at < 0) return ModalView::focusNextPrevChild(next);
  const qsizetype n = keyOrder_.size();
  for (qsizetype step = 1; step < n; ++step) {
    // The remainder of a negative number is negative in C++, hence the added n and the second
    // remainder. With n = 5, going back from index 0 gives -1 % 5 = -1, then 4, the last control;
    // going forward from 4 gives 5 % 5 = 0.
    QWidget* candidate = keyOrder_[((next ? at + step : at - step) % n + n) % n];
    if (!candidate->isVisibleTo(this) || !candidate->isEnabled() ||
        !(candidate->focusPolicy() & Qt::TabFocus))
      continue;
    candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollView->ensureWidgetVisible(candidate);
    return true;
  }
  // Reached when no other control in the loop can take focus; the steps stop at n - 1, so the
  // current control is never tried.
  return false;
}

void EventViewControllerMac::showToolbar(bool showDelete, bool naturalInputShown, bool invitation) {
  // The height is what relayout uses to place the bar and shorten the form, so it is set before
  // the relayout at the end. With all three arguments false it is 0 and the form gets the whole
  // space below the navigation bar.
  toolbarHeight = showDelete || naturalInputShown || invitation ? toolbarShownHeight : 0;
  toolbarView->setVisible(toolbarHeight > 0);
  toolbarView->deleteButton->setVisible(showDelete);
  toolbarView->naturalInput->setVisible(naturalInputShown);
  toolbarView->acceptButton->setVisible(invitation);
  toolbarView->maybeButton->setVisible(invitation);
  toolbarView->declineButton->setVisible(invitation);
  // Delete keeps the colours of the bar it stands on (viewWillAppear), also when shown again.
  if (invitation) {
    const std::optional<calendarstore::ParticipantStatus> status = invitationStatus();
    // Stays null when the status is none of the three below, and then no reply is highlighted.
    FlatButton* current = nullptr;
    if (status == calendarstore::ParticipantStatus::Accepted) current = toolbarView->acceptButton;
    if (status == calendarstore::ParticipantStatus::Declined) current = toolbarView->declineButton;
    if (status == calendarstore::ParticipantStatus::Tentative) current = toolbarView->maybeButton;
    const Theme theme = ThemeManager::shared().currentTheme();
    const bool light = theme == Theme::Light;
    const bool red = theme == Theme::LightRed || theme == Theme::DarkRed || theme == Theme::DarkestRed;
    for (FlatButton* button :
         {toolbarView->acceptButton, toolbarView->maybeButton, toolbarView->declineButton}) {
      QFont font = button->font();
      font.setPixelSize(13);
      font.setWeight(button == current ? QFont::Medium : QFont::Normal);
      button->setFont(font);
      // In the Light theme the current reply is white on red and the others are red outlines. In
      // the other themes it is a white fill with red text for the red themes or blue text for the
      // rest, and the others are white outlines.
      const QColor fill =
          button == current ? (light ? kAccentRed : QColor(Qt::white)) : QColor(Qt::transparent);
      QColor text = light ? kAccentRed : QColor(Qt::white);
      if (button == current) text = light ? QColor(Qt::white) : (red ? kAccentRed : kAccentBlue);
      button->setTextColor(text);
      button->setActiveTextColor(button == current && light ? QColor(Qt::gray) : text);
      button->setBorderColor(button == current ? fill : text);
      button->setActiveBorderColor(button == current ? fill : text);
      button->setButtonColor(fill);
      button->setActiveButtonColor(fill);
      // The highlight comes from the colours set above, so the button's own on state is cleared
      // after a click.
      button->setOn(false);
    }
  }
  relayout();
}

void EventViewControllerMac::fitPopUp(PopUpButton* popup) {
  if (popup->currentIndex() < 0) return;
  // Caps the width by the page's but never below 40. On a page 300 wide the limit is 148, so a
  // popup that wants 200 gets 148 and one that wants 90 keeps 90; on a page 180 wide the limit is
  // 40, not 28.
  const int widest = qMax(40, width() - 152);
  popup->setFixedWidth(qMin(popup->fullFormWidth(), widest));
}

void EventViewControllerMac::updateNavigationTitleColor() {
  // Themes other than Light use white. In Light the title takes the colour from the colour row,
  // else that of the current calendar, else black.
  QColor color = Qt::white;
  if (ThemeManager::shared().currentTheme() == Theme::Light)
    color = colorView->currentColor().value_or(currentCalendar ? currentCalendar->color : QColor(Qt::black));
  setTextColor(navigationView->navigationTitle, color);
}

// Places everything from the current size, toolbarHeight and rows, so it can be called again after
// any of these changes. The bars come first because the scroll view's height, which they
// determine, decides whether the form must leave room for a scroller.
void EventViewControllerMac::relayout() {
  const int w = qMax(width(), 1);
  navigationView->setGeometry(0, 0, w, navigationView->height());
  const int barBottom = navigationView->height();
  toolbarView->setGeometry(0, height() - toolbarHeight, w, toolbarHeight);
  scrollView->setGeometry(0, barBottom, w, qMax(0, height() - barBottom - toolbarHeight));
  const FormLayout layout = layoutForm(rows);
  const std::pair<FormRow, QWidget*> placed[] = {{FormRow::title, theTitleView},
                                                 {FormRow::location, locationView},
                                                 {FormRow::allDay, allDayView},
                                                 {FormRow::dateStart, dateStartView},
                                                 {FormRow::dateEnd, dateEndView},
                                                 {FormRow::duration, durationView},
                                                 {FormRow::timeZone, timeZoneView},
                                                 {FormRow::repeat, repeatingView},
                                                 {FormRow::repeatEnd, repeatingEndView},
                                                 {FormRow::travelTime, travelTimeView},
                                                 {FormRow::calendar, calendarView},
                                                 {FormRow::color, colorView},
                                                 {FormRow::attendees, attendeesView},
                                                 {FormRow::availability, availabiltyView},
                                                 {FormRow::privacy, privacyView},
                                                 {FormRow::alarm1, alarmViews[0]},
                                                 {FormRow::alarm2, alarmViews[1]},
                                                 {FormRow::alarm3, alarmViews[2]},
                                                 {FormRow::alarm4, alarmViews[3]},
                                                 {FormRow::alarm5, alarmViews[4]},
                                                 {FormRow::url, urlView},
                                                 {FormRow::notes, notesView},
                                                 {FormRow::attachments, attachmentsView}};
  // The viewport narrows only once the taller form brings the scroller: leave its room now.
  const bool scrolls = layout.height + 1 > scrollView->height();
  // With a scroll view 320 wide and a scroller 10 wide, the rows get 310 when the form is too tall
  // and 320 when it fits.
  const int formWidth =
      scrollView->width() - (scrolls ? scrollView->verticalScrollBar()->sizeHint().width() : 0);
  for (const auto& [row, widget] : placed) {
    const RowFrame& frame = layout[row];
    widget->setVisible(frame.height > 0);
    // The fixed height has to change before the geometry, because Qt clamps setGeometry to the
    // widget's minimum and maximum size and would keep the height of the previous layout. A row
    // with height 0 is hidden.
    widget->setFixedHeight(qMax(frame.height, 0));
    widget->setGeometry(0, frame.y, formWidth, frame.height);
  }
  // The place row carries its suggestions and map in the map's room below it.
  const RowFrame& place = layout[FormRow::location];
  // Replaces the geometry the loop gave this row. With a place height of 40 and a map height of
  // 120 the widget becomes 160 tall, while the row below starts where the layout put it.
  locationView->setFixedHeight(qMax(place.height + layout[FormRow::map].height, 0));
  locationView->setGeometry(0, place.y, formWidth, locationView->height());
  // The chevron joins the start and end rows in their left margin, across the gap between them.
  const RowFrame& start = layout[FormRow::dateStart];
  const RowFrame& end = layout[FormRow::dateEnd];
  dateMiddleView->setVisible(start.height > 0 && end.height > 0);
  // Reaches from the top of the start row to the bottom of the end row: with the start at 100 and
  // the end at 145 with height 44, it is 89 tall. It is raised afterwards because the rows it
  // overlaps are its siblings and could cover it.
  dateMiddleView->setGeometry(0, start.y, kChevronWidth, end.y + end.height - start.y);
  dateMiddleView->raise();
  form->resize(formWidth, layout.height + 1);
}

void EventViewControllerMac::resizeEvent(QResizeEvent* event) {
  ModalView::resizeEvent(event);
  relayout();
}

// A change of any field but the title folds the toolbar away.
void EventViewControllerMac::fieldChanged() {
  // Set before updateSaveButton, which reads it through saveShown. An existing event on a locked
  // calendar still shows no button after this.
  edited_ = true;
  showToolbar(false, false, false);
  updateSaveButton();
}

// Exits -------------------------------------------------------------------------------------

void EventViewControllerMac::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape answers the panel that is open, as its Cancel does; the page stays.
    if (shownPanel() && panelCancel_) return panelCancel_();
    return cancelOperation();
  }
  ModalView::keyPressEvent(event);
}

void EventViewControllerMac::cancelOperation() {
  // Goes by the buttons' own hidden flags, so Escape does what the shown button would do. Back
  // wins if both are shown, and with both hidden nothing happens.
  if (!navigationView->backButton->isHidden())
    OnBack();
  else if (!navigationView->cancelButton->isHidden())
    OnCancel();
}

void EventViewControllerMac::OnBack() {
  if (delegate) delegate->closeEventEditor(this);
}

void EventViewControllerMac::OnCancel() {
  if (delegate) delegate->cancelEventEditor(this);
}

void EventViewControllerMac::OnSave() {
  // A hidden button means saving is not allowed, so callers other than the button are stopped here
  // too.
  if (navigationView->saveButton->isHidden()) return;
  // The line typed last decides the form: a parse that waits or runs is written first.
  if (refreshing || refreshingWait) {
    saveAfterParse_ = true;
    return;
  }
  save();
}

void EventViewControllerMac::OnNaturalInputEnter() {
  // Unlike OnSave, Enter counts even while Save is hidden if a parse is pending: with "Lunch"
  // typed and Enter pressed at once, the title may still be empty. The request is kept in
  // saveAfterParse_, and save checks the button again when it runs.
  if (navigationView->saveButton->isHidden() && !refreshing && !refreshingWait) return;
  if (refreshing || refreshingWait) {
    saveAfterParse_ = true;
    return;
  }
  save();
}

void EventViewControllerMac::save() {
  // Cleared before any early return, so a postponed save that turns out not to be allowed does not
  // linger and fire after a later parse.
  saveAfterParse_ = false;
  if (navigationView->saveButton->isHidden()) return;
  // An empty alarm list is turned into no list before the delegate reads the page.
  if (currentAlarms && currentAlarms->isEmpty()) currentAlarms.reset();
  if (!delegate) return;
  // With forceDate_ the page saves as a new event even though it was opened with an existing one.
  if (!currentEvent_ || forceDate_)
    delegate->saveNewEvent(this);
  else
    delegate->saveEditedEvent(this, false);
}

void EventViewControllerMac::OnDelete() {
  if (delegate) delegate->deleteEvent(this);
}

void EventViewControllerMac::modalViewClicked() { OnBack(); }

// Text fields and pickers ---------------------------------------------------------------------

void EventViewControllerMac::textFieldEditingChanged(TextField*, bool) {}

// The title field reports here as well, but Return in it does nothing; only the one-line entry
// saves on Return.
void EventViewControllerMac::textFieldDidReturn(TextField* field) {
  if (field == toolbarView->naturalInput) OnNaturalInputEnter();
}

bool EventViewControllerMac::textFieldArrowKey(TextField*, int) { return false; }

// The one-line entry --------------------------------------------------------------------------

void EventViewControllerMac::naturalInputChanged() {
  // The newest text is stored before the early return, so a request that already waits will read
  // it. Typing "L", "u", "n" quickly starts one parse for "L", marks one as waiting for "u" and
  // adds nothing for "n"; whichever parse runs next reads "Lun".
  query = toolbarView->naturalInput->text();
  if (refreshingWait.exchange(true)) return;
  startParseWhenIdle();
}

void EventViewControllerMac::startParseWhenIdle() {
  // The waiting request starts once the running parse has been written into the form.
  if (refreshing) return;
  // The request moves from waiting to running, which leaves refreshingWait free to record text
  // typed from now on. The parse is queued rather than called so that the key press is handled
  // first.
  refreshingWait = false;
  refreshing = true;
  QPointer<EventViewControllerMac> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->parseNaturalInput();
      },
      Qt::QueuedConnection);
}

void EventViewControllerMac::parseNaturalInput() {
  // The result may arrive after the page is closed; the guarded pointer is then null and the
  // result is dropped.
  QPointer<EventViewControllerMac> self(this);
  const oneline::Context context = oneline::eventContext(storeManager());
  const auto apply = [self](calendarstore::EventPtr event) {
    if (self) self->applyParsedEvent(event);
  };
  // Empty text skips the parser but still goes through applyParsedEvent, with no event, so
  // clearing the entry takes the same path as a finished parse.
  if (query.isEmpty()) return apply(nullptr);
  oneline::parseEvent(query, dateStartTime->dateValue(), context, apply);
}

namespace eventpage {

// Registers a factory under the two names, so the page can be created by name; a page made this
// way belongs to the parent passed in, and its set-up waits for the first show.
void registerInterfaces() {
  resources::InterfaceRegistry::shared().registerWidget(
      QStringLiteral("Main"), QStringLiteral("EventViewController"),
      [](QWidget* parent) -> QWidget* { return new EventViewControllerMac(parent); });
}

}  // namespace eventpage
