#include "editors/reminder/reminderviewcontroller.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "agenda/datahelper.h"
#include "app/appdelegate.h"
#include "controls/coloredviews.h"
#include "controls/colorgridview.h"
#include "controls/flatbutton.h"
#include "controls/linktext.h"
#include "controls/ogswitch.h"
#include "controls/platformcolors.h"
#include "controls/popupbutton.h"
#include "controls/tinting.h"
#include "editors/panels/editorbars.h"
#include "editors/panels/logging.h"
#include "editors/panels/mapservices.h"
#include "editors/panels/recurrencerules.h"
#include "editors/panels/stepper.h"
#include "editors/panels/timeviewmiddle.h"
#include "editors/reminder/oneline.h"
#include "editors/reminder/reminderrules.h"
#include "model/attachmentstore.h"
#include "model/colorhelpers.h"
#include "model/colortag.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/recurrencetexts.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/popoverwindow.h"
#include "platform/ui/workspace.h"
#include "popover/mapslinks.h"
#include "resources/interfaceregistry.h"
#include "resources/resourcefiles.h"

namespace {

using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceRule;
using calendarstore::SourceType;
using foundation::Date;
using foundation::tr;

constexpr int kRowHeight = 32;
constexpr int kLabelWidth = 120;
constexpr int kIdentifierRole = Qt::UserRole + 1;
const QColor kRed(221, 31, 41);
const QColor kBlue(7, 117, 174);

bool isExchange(const calendarstore::CalendarPtr& calendar) {
  return calendar && calendar->source && calendar->source->sourceType == SourceType::Exchange;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

void setPlaceholderColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::PlaceholderText, color);
  widget->setPalette(palette);
}

QLabel* rowLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFixedWidth(kLabelWidth);
  return label;
}

// A row of the form: a coloured background holding a line of controls.
ColoredView* formRow(QVBoxLayout* column, QHBoxLayout** line, int height = kRowHeight) {
  auto* row = new ColoredView;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(8);
  if (height > 0) row->setFixedHeight(height);
  column->addWidget(row);
  *line = layout;
  return row;
}

// A row with its label on the left and its control on the right.
ColoredView* labelledRow(QVBoxLayout* column, const QString& title, QLabel*& label, QWidget* control) {
  QHBoxLayout* line = nullptr;
  ColoredView* row = formRow(column, &line);
  label = rowLabel(title, row);
  line->addWidget(label);
  line->addStretch(1);
  line->addWidget(control);
  return row;
}

OGSwitch* rowSwitch() {
  auto* control = new OGSwitch;
  control->setFixedSize(42, 24);
  return control;
}

panels::DatePicker* datePicker(bool withTime, QWidget* parent) {
  auto* picker = new panels::DatePicker(
      withTime ? panels::DatePicker::Elements::Time : panels::DatePicker::Elements::Date, parent);
  picker->setFrame(false);
  picker->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return picker;
}

QImage calendarMark(const QColor& color) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
  painter.fillPath(path, color.isValid() ? color : platformcolors::lightGray());
  return image;
}

}  // namespace

// SegmentedControl --------------------------------------------------------------------------

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  for (int i = 0; i < titles.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setText(titles.at(i));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumWidth(36);
    group_->addButton(button, i);
    line->addWidget(button);
  }
  group_->setExclusive(true);
  setSelectedSegment(0);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT segmentChosen(id); });
}

int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int segment) {
  if (QAbstractButton* button = group_->button(segment)) button->setChecked(true);
}

QToolButton* SegmentedControl::segment(int index) const {
  return static_cast<QToolButton*>(group_->button(index));
}

// Construction ------------------------------------------------------------------------------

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

  navigationView = new ColoredView(this);
  navigationView->setFixedHeight(44);
  auto* bar = new QHBoxLayout(navigationView);
  bar->setContentsMargins(8, 0, 8, 0);
  backButton = new QPushButton(navigationView);
  backButton->setFlat(true);
  backButton->setFixedSize(28, 28);
  backButton->setToolTip(tr("Back"));
  cancelButton = new FlatButton(tr("Cancel"), navigationView);
  navigationTitle = ui::plainLabel({}, navigationView);
  navigationTitle->setAlignment(Qt::AlignCenter);
  QFont titleFont = navigationTitle->font();
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  navigationTitle->setFont(titleFont);
  saveButton = new FlatButton(tr("Save"), navigationView);
  for (FlatButton* button : {cancelButton, saveButton}) {
    button->setBorderWidth(0);
    button->setButtonColor(Qt::transparent);
    button->setActiveButtonColor(Qt::transparent);
    button->setMinimumWidth(70);
    button->setFixedHeight(28);
  }
  bar->addWidget(backButton);
  bar->addWidget(cancelButton);
  bar->addWidget(navigationTitle, 1);
  bar->addWidget(saveButton);
  root->addWidget(navigationView);

  toolbarView = new ColoredView(this);
  toolbarView->setFixedHeight(40);
  auto* tools = new QHBoxLayout(toolbarView);
  tools->setContentsMargins(8, 4, 8, 4);
  deleteButton = new FlatButton(tr("Delete"), toolbarView);
  deleteButton->setBorderWidth(0);
  deleteButton->setButtonColor(Qt::transparent);
  deleteButton->setActiveButtonColor(Qt::transparent);
  deleteButton->setTextColor(kRed);
  deleteButton->setActiveTextColor(kRed);
  naturalInput = new TextField(toolbarView);
  naturalInput->setPlaceholderText(tr("Buy milk tomorrow 5pm !!"));
  tools->addWidget(deleteButton);
  tools->addWidget(naturalInput, 1);
  root->addWidget(toolbarView);

  scrollView = new QScrollArea(this);
  scrollView->setWidgetResizable(true);
  scrollView->setFrameShape(QFrame::NoFrame);
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 1, 0, 1);
  column->setSpacing(1);
  QHBoxLayout* line = nullptr;

  theTitleView = formRow(column, &line, 40);
  theTitle = new TextField(theTitleView);
  theTitle->setFrame(false);
  theTitle->setPlaceholderText(tr("Title"));
  QFont big = theTitle->font();
  big.setPixelSize(15);
  theTitle->setFont(big);
  line->addWidget(theTitle);

  locationView = new ColoredView;
  auto* locationColumn = new QVBoxLayout(locationView);
  locationColumn->setContentsMargins(0, 0, 0, 0);
  locationColumn->setSpacing(0);
  locationRow = new panels::LocationRow(panels::sharedMapService(), locationView);
  locationRow->delegate = this;
  locationColumn->addWidget(locationRow);
  proximity = new SegmentedControl({tr("None"), tr("Arriving"), tr("Leaving")}, locationView);
  proximity->setFixedHeight(kRowHeight);
  proximity->hide();
  locationColumn->addWidget(proximity, 0, Qt::AlignHCenter);
  column->addWidget(locationView);

  onADay = rowSwitch();
  onADayView = labelledRow(column, tr("Remind me on a day"), onADayLabel, onADay);
  onADayLabel->setMinimumWidth(kLabelWidth);
  onADayLabel->setMaximumWidth(QWIDGETSIZE_MAX);
  allDay = rowSwitch();
  allDayView = labelledRow(column, tr("All-day"), allDayLabel, allDay);

  auto* dates = new QWidget;
  dates->setFixedHeight(2 * kRowHeight);
  auto* datesLine = new QHBoxLayout(dates);
  datesLine->setContentsMargins(0, 0, 0, 0);
  datesLine->setSpacing(0);
  const auto dateColumn = [&](ColoredView*& view, panels::DatePicker*& date, QLabel*& day,
                              panels::DatePicker*& time) {
    view = new ColoredView(dates);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(12, 2, 12, 2);
    stack->setSpacing(0);
    // All day: the weekday over the date; otherwise the date over the time.
    day = new QLabel(view);
    day->hide();
    date = datePicker(false, view);
    time = datePicker(true, view);
    stack->addWidget(day);
    stack->addWidget(date);
    stack->addWidget(time);
    datesLine->addWidget(view, 1);
  };
  dateColumn(dateStartView, dateStart, dateStartDay, dateStartTime);
  dateMiddleView = new panels::TimeViewMiddle(dates);
  dateMiddleView->setFixedWidth(16);
  datesLine->addWidget(dateMiddleView);
  dateColumn(dateEndView, dateEnd, dateEndDay, dateEndTime);
  column->addWidget(dates);

  repeating = new PopUpButton;
  repeating->addItems({tr("Never"), QString(), tr("Every Day"), tr("Every Week"), tr("Every 2 Weeks"),
                       tr("Every Month"), tr("Every 3 Months"), tr("Every 6 Months"), tr("Every Year"),
                       QString(), tr("Custom…")});
  repeating->insertSeparator(1);
  repeating->removeItem(2);
  repeating->insertSeparator(9);
  repeating->removeItem(10);
  repeatingView = labelledRow(column, tr("Repeat"), repeatingLabel, repeating);

  repeatingEnd = new PopUpButton;
  repeatingEnd->addItems({tr("Never"), QString(), tr("On Date"), tr("After")});
  repeatingEnd->insertSeparator(1);
  repeatingEnd->removeItem(2);
  repeatingEndView = labelledRow(column, tr("End Repeat"), repeatingEndLabel, repeatingEnd);
  line = static_cast<QHBoxLayout*>(repeatingEndView->layout());
  repeatingEndDate = datePicker(false, repeatingEndView);
  repeatingEndCount = new QLineEdit(repeatingEndView);
  repeatingEndCount->setFixedWidth(32);
  repeatingEndCount->setFrame(false);
  repeatingEndCountX = new QLabel(tr("times"), repeatingEndView);
  line->addWidget(repeatingEndDate);
  line->addWidget(repeatingEndCount);
  line->addWidget(repeatingEndCountX);
  repeatingEndDate->hide();
  repeatingEndCount->hide();
  repeatingEndCountX->hide();

  priority =
      new SegmentedControl({tr("None"), QStringLiteral("!"), QStringLiteral("!!"), QStringLiteral("!!!")});
  priorityView = labelledRow(column, tr("Priority"), priorityLabel, priority);
  calendar = new PopUpButton;
  calendarView = labelledRow(column, tr("List"), calendarLabel, calendar);
  colorView = new panels::ColorRow;
  colorView->onColorChosen = [this] { colorChosen(); };
  colorView->layout()->setContentsMargins(8, 0, 8, 0);
  column->addWidget(colorView);

  urlView = formRow(column, &line);
  url = new TextField(urlView);
  url->setFrame(false);
  url->setPlaceholderText(tr("URL"));
  openURL = new QPushButton(tr("Open"), urlView);
  openURL->setFlat(true);
  openURL->setFixedWidth(panels::LocationRow::kOpenButtonWidth);
  openURL->hide();
  line->addWidget(url, 1);
  line->addWidget(openURL);

  notesView = formRow(column, &line, 0);
  line->setContentsMargins(4, 0, 4, 0);
  notes = new TextView(notesView);
  notes->setFrameShape(QFrame::NoFrame);
  notes->setFixedHeight(kRowHeight);
  line->addWidget(notes);

  attachmentsView = new ColoredView;
  auto* attachmentsLine = new QVBoxLayout(attachmentsView);
  attachmentsLine->setContentsMargins(0, 0, 0, 0);
  attachmentsRow = new panels::AttachmentsRow(attachmentsView);
  attachmentsRow->delegate = this;
  attachmentsLine->addWidget(attachmentsRow);
  column->addWidget(attachmentsView);
  column->addStretch(1);
  scrollView->setWidget(form);
  root->addWidget(scrollView, 1);

  // Hidden until the page knows what it shows.
  allDayView->hide();
  dates->hide();
  repeatingView->hide();
  repeatingEndView->hide();

  connect(backButton, &QPushButton::clicked, this, [this] { OnBack(); });
  connect(cancelButton, &QAbstractButton::clicked, this, [this] { OnCancel(); });
  connect(saveButton, &QAbstractButton::clicked, this, [this] { OnSave(); });
  connect(deleteButton, &QAbstractButton::clicked, this, [this] { OnDelete(); });
  connect(naturalInput, &QLineEdit::textEdited, this, [this] {
    naturalInputChanged();
    updateSaveButton();
  });
  connect(naturalInput, &QLineEdit::returnPressed, this, [this] { OnNaturalInputEnter(); });
  connect(theTitle, &QLineEdit::textEdited, this, [this] { titleDidChange(); });
  connect(url, &QLineEdit::textEdited, this, [this] { commonEnding(); });
  connect(repeatingEndCount, &QLineEdit::textEdited, this, [this] { repeatEndCountDidChange(); });
  panels::showNumberWhenDone(repeatingEndCount, [this] {
    return currentEnd && currentEnd->occurrenceCount > 0 ? int(currentEnd->occurrenceCount) : 1;
  });
  connect(notes, &QTextEdit::textChanged, this, [this] {
    if (loaded_) notesDidChange();
  });
  connect(onADay, &QAbstractButton::clicked, this, [this] { OnOnADayChanged(); });
  connect(allDay, &QAbstractButton::clicked, this, [this] { OnAllDayChanged(true); });
  connect(repeating, &QComboBox::activated, this, [this] { OnRepeatChanged(); });
  connect(repeatingEnd, &QComboBox::activated, this, [this] { OnRepeatEndChanged(); });
  connect(priority, &SegmentedControl::segmentChosen, this, [this] { OnPriorityChanged(); });
  connect(proximity, &SegmentedControl::segmentChosen, this, [this] { OnPriorityChanged(); });
  connect(calendar, &QComboBox::activated, this, [this] { OnCalendarsChanged(); });
  connect(openURL, &QPushButton::clicked, this, [this] { OnOpenURL(); });
}

// ReminderPage ------------------------------------------------------------------------------

void ReminderViewControllerMac::setBackButtonHidden(bool hidden) {
  backHidden_ = hidden;
  if (loaded_ && hidden) backButton->hide();
}

ReminderPageFields ReminderViewControllerMac::fields() const {
  ReminderPageFields f;
  f.title = theTitle->text();
  f.location = locationRow->location->text();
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
  return dataHelper_ ? dataHelper_->manager() : EventStoreManager::shared();
}

// Loading -----------------------------------------------------------------------------------

void ReminderViewControllerMac::viewDidLoad() {
  if (loaded_) return;
  loaded_ = true;
  theTitle->customdelegate = this;
  url->customdelegate = this;
  naturalInput->customdelegate = this;
  for (panels::DatePicker* picker : {repeatingEndDate, dateStart, dateStartTime, dateEnd, dateEndTime})
    picker->customdelegate = this;

  applyTheme();

  calendars = manager().reminderCalendars(true, nullptr);
  if (currentReminder_ && currentReminder_->reminder) {
    const calendarstore::Reminder& r = *currentReminder_->reminder;
    if (!r.recurrenceRules.isEmpty()) {
      currentRepeat = r.recurrenceRules.first();
      currentEnd = currentRepeat->recurrenceEnd;
    }
    if (const auto files = FileManager::attachments(nullptr, &r)) currentAttachments = *files;
    fillFromReminder();
    navigationTitle->setText(ui::oneLine(r.title));
    if (forceDate_) {
      backButton->hide();
      cancelButton->show();
      saveTitle_ = "Save";
      saveButton->setText(tr("Save"));
      updateSaveButton();
    } else {
      backButton->setVisible(!backHidden_);
      cancelButton->hide();
      saveTitle_ = "Complete";
      saveButton->setText(tr("Complete"));
    }
    for (FlatButton* button : {cancelButton, saveButton}) {
      button->setTextColor(kRed);
      button->setActiveTextColor(kRed);
    }
    showToolbar(!forceDate_ && currentCalendar && currentCalendar->allowsContentModifications, false);
  } else {
    prepareNewReminder();
    navigationTitle->setText(tr("New Reminder"));
    backButton->hide();
    cancelButton->show();
    saveButton->hide();
    saveTitle_ = "Save";
    for (FlatButton* button : {cancelButton, saveButton}) {
      button->setTextColor(kBlue);
      button->setActiveTextColor(kBlue);
    }
    showToolbar(false, !forceDate_);
  }
  applyBarColors();
  fitPopUpButton(calendar);
  fitPopUpButton(repeating);
  fitPopUpButton(repeatingEnd);
  updateNavigationTitleColor();
  updateKeyViewLoop();
}

void ReminderViewControllerMac::applyTheme() {
  const ThemeManager& theme = ThemeManager::shared();
  const bool darkest = theme.isDarkest();
  QPalette background = scrollView->palette();
  background.setColor(QPalette::Window, theme.backgroundColor());
  // The page covers what it is presented over; its bars are clear in the light theme.
  setPalette(background);
  setAutoFillBackground(true);
  scrollView->setPalette(background);
  scrollView->setAutoFillBackground(true);
  scrollView->viewport()->setPalette(background);
  scrollView->viewport()->setAutoFillBackground(true);
  const QColor rowColor = darkest ? darkBackgroundColor() : QColor(Qt::white);
  for (ColoredView* row : std::initializer_list<ColoredView*>{
           theTitleView, locationView, onADayView, allDayView, dateStartView, dateEndView, priorityView,
           repeatingView, repeatingEndView, calendarView, colorView, urlView, notesView, attachmentsView}) {
    row->setColor(rowColor);
    row->update();
  }
  dateMiddleView->setColor(rowColor);
  const QColor text = darkest ? QColor(Qt::white) : platformcolors::darkGray();
  for (QWidget* widget : std::initializer_list<QWidget*>{theTitle,
                                                         locationRow->location,
                                                         onADayLabel,
                                                         allDayLabel,
                                                         dateStart,
                                                         dateStartDay,
                                                         dateStartTime,
                                                         priorityLabel,
                                                         repeatingLabel,
                                                         repeatingEndLabel,
                                                         calendarLabel,
                                                         url,
                                                         notes,
                                                         attachmentsRow->attachments,
                                                         naturalInput,
                                                         repeatingEndCountX,
                                                         repeatingEndCount,
                                                         repeatingEndDate,
                                                         proximity,
                                                         priority,
                                                         locationRow->openMap,
                                                         openURL})
    setTextColor(widget, text);
  setDueColor();
  for (QWidget* field : std::initializer_list<QWidget*>{theTitle, locationRow->location, url, notes})
    setPlaceholderColor(field, darkest ? themeGrayColor() : platformcolors::lightGray());
  for (QWidget* field :
       std::initializer_list<QWidget*>{theTitle, locationRow->location, url, repeatingEndCount, dateStart,
                                       dateStartTime, dateEnd, dateEndTime, repeatingEndDate}) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
  }
  // The token chips are mixed from the base, so it is the row's colour rather than clear.
  for (QWidget* field : std::initializer_list<QWidget*>{notes, attachmentsRow->attachments}) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, rowColor);
    field->setPalette(palette);
  }
  QFont notesFont = notes->font();
  notesFont.setPixelSize(13);
  notes->setFont(notesFont);
  colorView->color->setDarkMode(darkest);
  colorView->setLabelColor(text);
  const int raw = rawValue(theme.currentTheme());
  if (raw == 3 || raw == 6)
    setPlaceholderColor(naturalInput, themeGrayColor());
  else if (raw != 0)
    setPlaceholderColor(naturalInput, QColor(235, 235, 241));
}

void ReminderViewControllerMac::applyBarColors() {
  panels::applyEditorBarColors(
      {navigationView, toolbarView, naturalInput, backButton, cancelButton, saveButton, deleteButton});
}

void ReminderViewControllerMac::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) viewDidLoad();
  scrollView->verticalScrollBar()->setValue(0);
  qCInfo(lcEditors, "reminder page of \"%s\" with notes \"%s\"", qPrintable(theTitle->text()),
         qPrintable(notes->toPlainText()));
  QPointer<ReminderViewControllerMac> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->focusFirstField();
  });
}

void ReminderViewControllerMac::focusFirstField() {
  if (!window() || currentReminder_) return;
  const bool natural = !naturalInput->isHidden() && !toolbarView->isHidden() &&
                       PlistManager::shared().defaults().boolForKey("startWithNaturalInput");
  (natural ? static_cast<QWidget*>(naturalInput) : theTitle)->setFocus(Qt::OtherFocusReason);
}

void ReminderViewControllerMac::prepareNewReminder() {
  const Date start = startDate.value_or(dates::nextFullHour(foundation::now()));
  for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime})
    picker->setDateValue(start);
  if (forceDate_) {
    showAllDayRow(true);
    OnAllDayChanged(false);
    onADay->setOn(OGSwitch::On, false);
    updateOnADayRows();
  } else {
    onADay->setOn(OGSwitch::Off, false);
    updateOnADayRows();
  }
  fillCalendarMenu();
  selectCurrentCalendar();
  notes->setFixedHeight(kRowHeight);
}

void ReminderViewControllerMac::fillFromReminder() {
  const VMReminder& r = *currentReminder_;
  const calendarstore::Reminder& e = *r.reminder;
  theTitle->setText(e.title);

  if (r.geoLocation && r.geoLocationTitle) {
    for (const calendarstore::Alarm& alarm : e.alarms) {
      if (!alarm.structuredLocation || !alarm.structuredLocation->geoLocation) continue;
      if (alarm.proximity == calendarstore::AlarmProximity::Enter) proximity->setSelectedSegment(1);
      if (alarm.proximity == calendarstore::AlarmProximity::Leave) proximity->setSelectedSegment(2);
    }
    locationRow->showPlace(*r.geoLocationTitle,
                           maps::Coordinate{r.geoLocation->latitude, r.geoLocation->longitude});
  } else {
    if (!e.location.isEmpty()) locationRow->location->setText(e.location);
    locationRow->showOpenButton(false);
  }
  // A long place opens at its name, not at its end.
  locationRow->location->setCursorPosition(0);

  const std::optional<Date> s = r.startDate ? r.startDate : r.dueDate;
  const std::optional<Date> d = r.dueDate ? r.dueDate : r.startDate;
  if (s) {
    onADay->setOn(OGSwitch::On, false);
    allDay->setOn(r.allDay ? OGSwitch::On : OGSwitch::Off, false);
    Date start = *s;
    Date due = d.value_or(*s);
    if (forceDate_ && startDate) {
      due = *startDate + (due - start);
      start = *startDate;
    }
    dateStart->setDateValue(start);
    dateStartTime->setDateValue(start);
    dateEnd->setDateValue(due);
    dateEndTime->setDateValue(due);
    showAllDayRow(true);
    OnAllDayChanged(false);
    updateOnADayRows();
  } else {
    startDate = dates::nextFullHour(foundation::now());
    for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime})
      picker->setDateValue(*startDate);
    updateOnADayRows();
  }
  if (qint64(dateStartTime->dateValue()) != qint64(dateEndTime->dateValue())) dueActive = true;
  setDueColor();

  if (currentRepeat) {
    syncRepeatPopup();
    showRepeatEndRow(true);
    repeatingEnd->setCurrentIndex(0);
    if (currentEnd) {
      if (currentEnd->endDate) {
        repeatingEnd->setCurrentIndex(2);
        showRepeatEndDetail(2);
        showRepeatEndDate(*currentEnd->endDate, *currentEnd->endDate);
      } else {
        repeatingEnd->setCurrentIndex(3);
        showRepeatEndDetail(3);
        repeatingEndCount->setText(QString::number(currentEnd->occurrenceCount));
      }
    }
  } else {
    repeating->setCurrentIndex(0);
    showRepeatEndRow(false);
  }

  colorView->setCurrentColor(r.customColor);
  fillCalendarMenu();
  selectCurrentCalendar();
  priority->setSelectedSegment(reminderrules::segmentForPriority(e.priority));
  if (!currentAttachments.isEmpty()) attachmentsRow->setFiles(currentAttachments);
  const QString link = e.url.toString();
  if (!link.isEmpty()) {
    url->setText(link);
    url->setCursorPosition(0);
    openURL->show();
  } else {
    openURL->hide();
  }
  if (const std::optional<QString> text = removingColorTag(e.notes)) notes->setPlainText(*text);
  notesDidChange();
}

// The list ----------------------------------------------------------------------------------

void ReminderViewControllerMac::fillCalendarMenu() {
  if (!calendars) return;
  auto* model = qobject_cast<QStandardItemModel*>(calendar->model());
  QString previous;
  for (const calendarstore::CalendarPtr& list : *calendars) {
    const QString account = list->source ? list->source->title : QString();
    if (account != previous) {
      auto* header = new QStandardItem(ui::oneLine(account));
      header->setEnabled(false);
      model->appendRow(header);
      previous = account;
    }
    auto* item = new QStandardItem(QIcon(QPixmap::fromImage(calendarMark(list->color))),
                                   QStringLiteral("    ") + ui::oneLine(list->title));
    item->setData(list->calendarIdentifier, kIdentifierRole);
    model->appendRow(item);
  }
}

void ReminderViewControllerMac::selectCurrentCalendar() {
  if (!currentCalendar) return;
  for (int i = 0; i < calendar->count(); ++i) {
    if (calendar->itemData(i, kIdentifierRole).toString() != currentCalendar->calendarIdentifier) continue;
    calendar->setCurrentIndex(i);
    break;
  }
  // Also a list the menu does not offer (one that takes no changes) is named as it is.
  const QString account = currentCalendar->source ? currentCalendar->source->title : QString();
  calendar->setCustomTitle(
      QStringLiteral("%1 (%2)").arg(ui::oneLine(currentCalendar->title), ui::oneLine(account)));
  calendar->setTitleColor(currentCalendar->color);
  colorView->setCalendarColor(currentCalendar->color);
  // Such lists keep no place: the field is closed, and what it holds stays for the save.
  if (isExchange(currentCalendar))
    locationRow->setSupported(false, tr("Not supported by Exchange"));
  else
    locationRow->setSupported(true, tr("Location"));
  fitPopUpButton(calendar);
  updateNavigationTitleColor();
}

void ReminderViewControllerMac::OnCalendarsChanged() {
  const QString identifier = calendar->currentData(kIdentifierRole).toString();
  if (calendars && !identifier.isEmpty()) {
    for (const calendarstore::CalendarPtr& list : *calendars) {
      if (list->calendarIdentifier != identifier) continue;
      currentCalendar = list;
      break;
    }
  }
  colorView->setCurrentColor(std::nullopt);
  selectCurrentCalendar();
  commonEnding();
}

// Navigation and saving ---------------------------------------------------------------------

void ReminderViewControllerMac::OnBack() {
  if (delegate_) delegate_->closeReminderEditor(this);
}

void ReminderViewControllerMac::OnCancel() {
  if (delegate_) delegate_->cancelReminderEditor(this);
}

void ReminderViewControllerMac::OnDelete() {
  if (delegate_) delegate_->deleteReminder(this);
}

void ReminderViewControllerMac::OnSave() {
  currentAttachments = attachmentsRow->files();
  if (!delegate_) return;
  if (!currentReminder_ || forceDate_) return delegate_->saveNewReminder(this);
  if (saveTitle_ == "Complete") return delegate_->completeReminder(this);
  delegate_->saveEditedReminder(this);
}

void ReminderViewControllerMac::OnNaturalInputEnter() {
  if (naturalInput->text().trimmed().isEmpty()) return;
  // The form as the line reads: a parse still running is waited for.
  if (refreshing || refreshingWait) {
    saveAfterParse_ = true;
    return;
  }
  saveFromLine();
}

void ReminderViewControllerMac::saveFromLine() {
  // A line that reads as no title ("tomorrow 5pm") makes no untitled reminder.
  if (theTitle->text().trimmed().isEmpty()) return;
  OnSave();
}

void ReminderViewControllerMac::cancelOperation() {
  if (!backButton->isHidden())
    OnBack();
  else if (!cancelButton->isHidden())
    OnCancel();
}

void ReminderViewControllerMac::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelOperation();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void ReminderViewControllerMac::updateSaveButton() {
  saveTitle_ = forceDate_ || !currentReminder_ ? "Save" : "Update";
  saveButton->setText(tr(saveTitle_.toUtf8().constData()));
  const bool empty = theTitle->text().isEmpty();
  saveButton->setVisible(!empty);
  setPopoverTransient(empty);
  updateKeyViewLoop();
}

void ReminderViewControllerMac::commonEnding() {
  showToolbar(false, false);
  updateSaveButton();
}

void ReminderViewControllerMac::showToolbar(bool showDelete, bool showNaturalInput) {
  toolbarView->setVisible(showDelete || showNaturalInput);
  deleteButton->setVisible(showDelete);
  naturalInput->setVisible(showNaturalInput);
}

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
  for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order.at(i), order.at(i + 1));
}

void ReminderViewControllerMac::fitPopUpButton(PopUpButton* button) {
  if (button->currentIndex() < 0) return;
  const QString title = button->shownTitle();
  int width = button->fontMetrics().horizontalAdvance(title) + 32;
  if (this->width() > 152) width = qMin(width, this->width() - 152);
  button->setFixedWidth(width);
}

void ReminderViewControllerMac::updateNavigationTitleColor() {
  QColor title = Qt::white;
  if (ThemeManager::shared().currentTheme() == Theme::Light)
    title = colorView->currentColor().value_or(currentCalendar ? currentCalendar->color
                                                               : platformcolors::darkGray());
  setTextColor(navigationTitle, title);
}

void ReminderViewControllerMac::setPopoverTransient(bool transient) {
  if (auto* popover = qobject_cast<ui::PopoverWindow*>(window()))
    popover->setBehavior(transient ? ui::PopoverWindow::Behavior::Transient
                                   : ui::PopoverWindow::Behavior::ApplicationDefined);
}

void ReminderViewControllerMac::leavingForApplication() {
  if (AppDelegate* app = AppDelegate::shared()) app->setLastApp(std::nullopt);
  closePopover_ = true;
}

// Text fields -------------------------------------------------------------------------------

void ReminderViewControllerMac::titleDidChange() {
  const QString text = theTitle->text();
  navigationTitle->setText(text.isEmpty() ? tr("New Reminder") : text);
  updateSaveButton();
  if (currentReminder_) {
    // Never for a copy (its reminder is the original) or a list that takes no changes.
    showToolbar(!forceDate_ && currentCalendar && currentCalendar->allowsContentModifications, false);
  } else {
    showToolbar(false, saveButton->isHidden());
  }
  updateKeyViewLoop();
}

void ReminderViewControllerMac::repeatEndCountDidChange() {
  const std::optional<int> count = panels::typedNumber(repeatingEndCount->text());
  if (!count) return;  // being typed over
  currentEnd = RecurrenceEnd{std::nullopt, *count};
  commonEnding();
}

void ReminderViewControllerMac::notesDidChange() {
  const int lines = notes->lineCount();
  const int lineHeight = notes->fontMetrics().height();
  notes->setFixedHeight(qMin(150, (lines - 1) * lineHeight + kRowHeight));
  updateSaveButton();
}

void ReminderViewControllerMac::textFieldEditingChanged(TextField* field, bool editing) {
  if (field != url) return;
  openURL->setVisible(!editing && !url->text().isEmpty());
}

void ReminderViewControllerMac::textFieldDidReturn(TextField*) {}

bool ReminderViewControllerMac::textFieldArrowKey(TextField*, int) { return false; }

// The natural-language line -----------------------------------------------------------------

void ReminderViewControllerMac::naturalInputChanged() {
  query = naturalInput->text();
  // One parse at a time: keystrokes meanwhile are read together once it ends.
  if (refreshing) {
    refreshingWait = true;
    return;
  }
  startParse();
}

void ReminderViewControllerMac::startParse() {
  refreshing = true;
  refreshingWait = false;
  QPointer<ReminderViewControllerMac> self(this);
  oneline::parseReminder(query, oneline::reminderContext(manager()),
                         [self](calendarstore::ReminderPtr parsed) {
                           if (self) self->applyParsedReminder(parsed);
                         });
}

void ReminderViewControllerMac::applyParsedReminder(const calendarstore::ReminderPtr& parsed) {
  if (parsed) {
    const calendarstore::Reminder& e = *parsed;
    navigationTitle->setText(ui::oneLine(e.title));
    theTitle->setText(e.title);
    const auto place = reminders::alarmGeoLocation(e);
    const auto placeTitle = reminders::alarmLocationTitle(e);
    if (place && placeTitle) {
      // The pin and its coordinate both, so the saved place keeps it.
      locationRow->showPlace(*placeTitle, maps::Coordinate{place->latitude, place->longitude});
    } else {
      locationRow->clearPlace();
      // A place the map did not find (or offline) is still the place typed; a list that keeps
      // no place gets none.
      if (!e.calendar || !isExchange(e.calendar)) locationRow->location->setText(e.location);
    }
    locationRow->location->setCursorPosition(0);
    const std::optional<Date> start = reminders::alarmDate(e);
    const std::optional<Date> due = reminders::dueDate(e);
    if (start && due) {
      onADay->setOn(OGSwitch::On, false);
      allDay->setOn(reminders::isAllDay(e) ? OGSwitch::On : OGSwitch::Off, false);
      dateStart->setDateValue(*start);
      dateStartTime->setDateValue(*start);
      dateEnd->setDateValue(*due);
      dateEndTime->setDateValue(*due);
      showAllDayRow(true);
      OnAllDayChanged(false);
      updateOnADayRows();
      syncRepeatPopup();
    } else {
      clearParsedDates();
    }
    url->setText(e.url.isEmpty() ? QString() : e.url.toString());
    notes->setPlainText(e.notes);
    if (e.calendar) currentCalendar = e.calendar;
    selectCurrentCalendar();
    priority->setSelectedSegment(reminderrules::segmentForPriority(e.priority));
  } else {
    navigationTitle->setText(tr("New Reminder"));
    theTitle->clear();
    locationRow->clearPlace();
    url->clear();
    notes->clear();
    clearParsedDates();
  }
  updateNavigationTitleColor();
  refreshing = false;
  if (refreshingWait) return startParse();
  updateSaveButton();
  if (saveAfterParse_) {
    saveAfterParse_ = false;
    saveFromLine();
  }
}

// Dates -------------------------------------------------------------------------------------

// A line without dates: the switches go off and their rows with them.
void ReminderViewControllerMac::clearParsedDates() {
  onADay->setOn(OGSwitch::Off, false);
  allDay->setOn(OGSwitch::Off, false);
  showAllDayRow(false);
  OnAllDayChanged(false);
  updateOnADayRows();
  syncRepeatPopup();
}

void ReminderViewControllerMac::showAllDayRow(bool shown) { allDayView->setVisible(shown); }

void ReminderViewControllerMac::OnOnADayChanged() {
  datesEdited_ = true;
  showAllDayRow(onADay->isOn());
  // A rule left from before the switch went off is not handed over unseen.
  if (!onADay->isOn()) {
    currentRepeat.reset();
    currentEnd.reset();
    repeatingEnd->setCurrentIndex(0);
    showRepeatEndDetail(0);
  }
  updateOnADayRows();
  commonEnding();
}

void ReminderViewControllerMac::updateOnADayRows() {
  QWidget* dates = dateStartView->parentWidget();
  if (onADay->isOn()) {
    dates->show();
    repeating->setCurrentIndex(0);
    repeating->setCustomTitle(std::nullopt);
    repeatingEnd->setCurrentIndex(0);
    repeatingView->show();
  } else {
    dates->hide();
    repeatingView->hide();
    repeatingEndView->hide();
  }
}

void ReminderViewControllerMac::setDateMode() {
  const bool byDay = allDay->isOn();
  colorView->setAllDay(byDay);
  dateStartDay->setVisible(byDay);
  dateEndDay->setVisible(byDay);
  dateStartTime->setVisible(!byDay);
  dateEndTime->setVisible(!byDay);
  dateStartDay->setText(dates::weekdaySymbol(dateStart->dateValue()));
  dateEndDay->setText(dates::weekdaySymbol(dateEnd->dateValue()));
}

void ReminderViewControllerMac::OnAllDayChanged(bool bySender) {
  if (bySender) datesEdited_ = true;
  setDateMode();
  if (allDay->isOn())
    dueActive = reminderrules::dueDiffers(dateStart->dateValue(), dateEnd->dateValue(), true);
  else
    dueActive = reminderrules::dueDiffers(dateStartTime->dateValue(), dateEndTime->dateValue(), false);
  setDueColor();
  if (bySender) updateSaveButton();
}

void ReminderViewControllerMac::setDueColor() {
  const bool darkest = ThemeManager::shared().isDarkest();
  QColor due;
  if (dueActive)
    due = darkest ? QColor(Qt::white) : platformcolors::darkGray();
  else
    due = darkest ? platformcolors::darkGray() : platformcolors::lightGray();
  for (QWidget* widget : std::initializer_list<QWidget*>{dateEnd, dateEndDay, dateEndTime})
    setTextColor(widget, due);
}

void ReminderViewControllerMac::datePickerDidChange(panels::DatePicker* picker) {
  // The end picker also reports where its earliest date moved it; only the end row's own
  // choice of a date is the user's.
  if (picker == repeatingEndDate && (settingRepeatEnd_ || repeatingEnd->currentIndex() != 2)) return;
  const Date d = picker->dateValue();
  if (picker != repeatingEndDate) datesEdited_ = true;
  if (picker == dateStart || picker == dateStartTime) {
    (picker == dateStart ? dateStartTime : dateStart)->setDateValue(d);
    if (dueActive) {
      keepDueAfterStart(d);
    } else {
      dateEnd->setDateValue(dateStart->dateValue());
      dateEndTime->setDateValue(dateStartTime->dateValue());
    }
    if (currentRepeat) keepStartBeforeDue(dateEnd->dateValue());
  } else if (picker == dateEnd || picker == dateEndTime) {
    (picker == dateEnd ? dateEndTime : dateEnd)->setDateValue(d);
    keepStartBeforeDue(d);
  } else if (picker == repeatingEndDate) {
    currentEnd = RecurrenceEnd{d, 0};
  }
  setDateMode();
  dueActive = reminderrules::dueDiffers(dateStart->dateValue(), dateEnd->dateValue(), false);
  setDueColor();
  commonEnding();
}

void ReminderViewControllerMac::keepDueAfterStart(Date start) {
  const double minutes = PlistManager::shared().defaults().doubleForKey("defaultDuration");
  const Date due = reminderrules::dueAfterStart(dateEnd->dateValue(), start, minutes);
  if (due == dateEnd->dateValue()) return;
  dateEnd->setDateValue(due);
  dateEndTime->setDateValue(due);
}

void ReminderViewControllerMac::keepStartBeforeDue(Date due) {
  const double minutes = PlistManager::shared().defaults().doubleForKey("defaultDuration");
  const Date start = reminderrules::startBeforeDue(dateStart->dateValue(), due, minutes);
  if (start != dateStart->dateValue()) {
    dateStart->setDateValue(start);
    dateStartTime->setDateValue(start);
  }
  if (!currentRepeat) return;
  const std::optional<Date> earliest = reminderrules::firstEndAfter(dateEnd->dateValue(), *currentRepeat);
  if (!earliest) return;
  // An end date chosen before the new first occurrences moves with them; "never" and a count
  // stay what the end row shows.
  Date shown = *earliest;
  if (currentEnd && currentEnd->endDate && repeatingEnd->currentIndex() == 2) {
    if (*currentEnd->endDate < *earliest) currentEnd->endDate = *earliest;
    shown = *currentEnd->endDate;
  }
  showRepeatEndDate(*earliest, shown);
}

// Repeat ------------------------------------------------------------------------------------

void ReminderViewControllerMac::syncRepeatPopup() {
  const int row = reminderrules::rowForRule(currentRepeat);
  repeating->setCurrentIndex(row);
  repeating->setCustomTitle(row == reminderrules::kCustomRow && currentRepeat
                                ? std::optional<QString>(readableText(*currentRepeat, true))
                                : std::nullopt);
}

void ReminderViewControllerMac::showRepeatEndRow(bool shown) { repeatingEndView->setVisible(shown); }

void ReminderViewControllerMac::showRepeatEndDetail(int row) {
  repeatingEndDate->setVisible(row == 2);
  repeatingEndCount->setVisible(row != 0 && row != 2);
  repeatingEndCountX->setVisible(row != 0 && row != 2);
  fitPopUpButton(repeatingEnd);
}

void ReminderViewControllerMac::showRepeatEndDate(Date earliest, Date shown) {
  settingRepeatEnd_ = true;
  repeatingEndDate->setMinimumDateTime(foundation::toDateTime(earliest));
  repeatingEndDate->setDateValue(shown);
  settingRepeatEnd_ = false;
}

void ReminderViewControllerMac::OnRepeatChanged() {
  const int row = repeating->currentIndex();
  if (row == reminderrules::kNoRepeatRow) {
    const bool had = currentRepeat.has_value();
    currentRepeat.reset();
    currentEnd.reset();
    repeatingEnd->setCurrentIndex(0);
    repeating->setCustomTitle(std::nullopt);
    fitPopUpButton(repeating);
    showRepeatEndRow(false);
    if (had) OnRepeatEndChanged();
    return;
  }
  if (const auto preset = reminderrules::presetForRow(row)) {
    const bool frequencyChanged = !currentRepeat || currentRepeat->frequency != preset->first;
    currentRepeat = panels::recurrence::shortRule(preset->first, preset->second, currentEnd);
    repeating->setCustomTitle(std::nullopt);
    fitPopUpButton(repeating);
    showRepeatEndRow(true);
    if (frequencyChanged) {
      repeatingEnd->setCurrentIndex(0);
      OnRepeatEndChanged();
    } else {
      // A new interval is a change to save, as any other.
      commonEnding();
    }
    return;
  }
  openRepeatPanel();
  if (!currentRepeat) showRepeatEndRow(false);
}

void ReminderViewControllerMac::openRepeatPanel() {
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new panels::RepeatCustomViewController(frame);
  panel->delegate = this;
  panel->eventStartDate = dateStart->dateValue();
  panel->currentRepeat = currentRepeat;
  panel->currentEnd = currentEnd;
  layout->addWidget(panel);
  panel->viewDidLoad();
  frame->adjustSize();
  const QPoint below = repeating->mapTo(this, QPoint(0, repeating->height()));
  frame->move(qBound(0, width() - frame->width(), qMax(0, below.x() - frame->width() / 2)),
              qMin(below.y(), qMax(0, height() - frame->height())));
  frame->show();
  frame->raise();
  repeatPopover = frame;
  repeating->setEnabled(false);
}

void ReminderViewControllerMac::repeatCustomViewDidFinish(std::optional<RecurrenceRule> rule) {
  if (rule) {
    currentRepeat = rule;
    showRepeatEndRow(true);
    repeatingEnd->setCurrentIndex(0);
    OnRepeatEndChanged();
  } else if (!currentRepeat) {
    showRepeatEndRow(false);
  }
  syncRepeatPopup();
  fitPopUpButton(repeating);
  if (repeatPopover) repeatPopover->deleteLater();
  repeating->setEnabled(true);
}

void ReminderViewControllerMac::OnRepeatEndChanged() {
  const int row = repeatingEnd->currentIndex();
  if (row == 0) {
    currentEnd.reset();
  } else if (row == 2) {
    if (currentRepeat) {
      if (const auto e = reminderrules::firstEndAfter(dateEnd->dateValue(), *currentRepeat)) {
        currentEnd = RecurrenceEnd{*e, 0};
        showRepeatEndDate(*e, *e);
      }
    }
  } else {
    repeatingEndCount->setText(QStringLiteral("1"));
    currentEnd = RecurrenceEnd{std::nullopt, 1};
  }
  showRepeatEndDetail(row);
  if (row != 0 && row != 2) repeatingEndCount->setFocus(Qt::OtherFocusReason);
  commonEnding();
}

void ReminderViewControllerMac::OnPriorityChanged() { updateSaveButton(); }

// Location, link, colour, attachments -------------------------------------------------------

void ReminderViewControllerMac::locationRowDidChange(bool collapseToolbar) {
  if (collapseToolbar)
    commonEnding();
  else
    updateSaveButton();
}

void ReminderViewControllerMac::locationRowMapShown(bool shown) { proximity->setVisible(shown); }

void ReminderViewControllerMac::locationRowOpenInMaps() {
  const maps::Coordinate at = locationRow->currentLocation();
  if (!maps::isValid(at)) return;
  const popover::Place place{locationRow->location->text(),
                             calendarstore::Coordinate{at.latitude, at.longitude}, theTitle->text()};
  popover::openPlace(place, [this] { leavingForApplication(); });
}

void ReminderViewControllerMac::OnOpenURL() {
  const std::optional<QUrl> link = linktext::openableLink(url->text());
  if (!link) return;
  leavingForApplication();
  ui::Workspace::shared().openURL(*link);
}

void ReminderViewControllerMac::colorChosen() {
  updateSaveButton();
  selectCurrentCalendar();
}

void ReminderViewControllerMac::attachmentsRowDidChange() { updateSaveButton(); }

void ReminderViewControllerMac::attachmentsRowWillOpenApplication() { leavingForApplication(); }

void ReminderViewControllerMac::attachmentsRowPanelShown(bool shown) {
  if (shown)
    setPopoverTransient(false);
  else
    updateSaveButton();
}

void ReminderViewControllerMac::modalViewClicked() {
  if (!delegate_) return;
  if (currentReminder_)
    delegate_->closeReminderEditor(this);
  else
    delegate_->cancelReminderEditor(this);
}

void ReminderViewControllerMac::modalViewDidReceiveFiles(const QList<QUrl>& files) {
  attachmentsRow->appendDropped(files);
  updateSaveButton();
  activateWindow();
}

void ReminderViewControllerMac::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ReminderViewControllerMac::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = ModalView::filesOfDrop(event->mimeData()->urls());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  modalViewDidReceiveFiles(files);
}
