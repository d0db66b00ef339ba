/*
 * Builds the preferences pane that lists calendars and reminder lists by account, picks the
 * default of each kind and switches between calendar sets. reloadCalendars() is the centre: it
 * settles the defaults first, since that can create a calendar, and then refills tables and popups
 * from the store and the active set. The tables and the default popups each have a parallel list
 * whose index equals the row, through which handlers turn a row back into a calendar. Changes to a
 * set are saved at once and raise the forceReload flag. Editors open in a single popover inside
 * the pane and report back through the delegate methods.
 */
#include "preferences/calendarsviewcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/focuswheel.h"
#include "controls/tinting.h"
#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/workspace.h"
#include "preferences/logging.h"
#include "resources/interfaceregistry.h"

namespace {

using calendarstore::CalendarPtr;
using calendarstore::EntityType;
using foundation::tr;

constexpr int kHeaderHeight = 17;
constexpr int kCalendarHeight = 22;

// Leaves a flag in the user defaults after a change made here. The pane does not read it back; its
// own lists are refilled by reloadCalendars() and reloadCalendarSets().
void setForceReload() { PlistManager::shared().defaults().set(true, "forceReload"); }

// Tag 0 stands for events and 1 for reminders throughout the pane: the same number selects the
// table, the default popup, the row list and this key.
const char* visibilityKey(int tag) {
  return tag != 0 ? CalendarSet::kRemindersVisible : CalendarSet::kEventsVisible;
}

// Calendars the pane lists: each belongs to an account; in account, then title order.
QList<CalendarPtr> sortedWithAccounts(QList<CalendarPtr> all) {
  // Callers read calendar->source->title without a test, so entries without an account must be
  // dropped here.
  all.removeIf([](const CalendarPtr& c) { return !c || !c->source; });
  // The fill methods start a new heading when the account title differs from the previous row's,
  // which gives one heading per account only if its calendars are neighbours.
  std::sort(all.begin(), all.end(),
            [](const CalendarPtr& a, const CalendarPtr& b) { return calendarSortOrder(a, b); });
  return all;
}

// Decides whether clicking a row opens the editor. A null calendar, as heading rows have, yields
// false before anything is dereferenced.
bool isEditable(const CalendarPtr& calendar) {
  return calendar && !calendar->isImmutable && !calendar->isSubscribed &&
         calendar->allowsContentModifications && !(calendar->source && calendar->source->readOnly);
}

// A popup as wide as this many characters of its items; longer names are elided.
constexpr int kPopupCharacters = 28;

QLabel* heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

// --- CalendarCell ------------------------------------------------------------

CalendarCell::CalendarCell(int tag, QWidget* parent)
    : QWidget(parent), checkbox(new QCheckBox), title(new ElidedLabel), tag_(tag) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 4, 0);
  row->setSpacing(4);
  row->addWidget(checkbox);
  row->addWidget(title, 1);
  checkbox->setProperty("tag", tag);
  // clicked comes from the user's action only, unlike toggled, so the setChecked() in fillTable()
  // does not report itself as a change.
  connect(checkbox, &QCheckBox::clicked, this, &CalendarCell::OnCheckbox);
}

// Passes on the state the box has after the click. The cell stores nothing itself; the delegate
// saves it and rebuilds the tables, this cell included.
void CalendarCell::OnCheckbox() {
  if (delegate) delegate->calendarCell(tag_, calendar, checkbox->isChecked());
}

// --- CalendarsViewController -------------------------------------------------

CalendarsViewController::CalendarsViewController(QWidget* parent, EventStoreManager* manager)
    : QWidget(parent),
      calendarsTableView(new QListWidget),
      remindersTableView(new QListWidget),
      popover(new QFrame(this)),
      calendarsList(new QComboBox),
      listList(new QComboBox),
      calendarSetsList(new QComboBox),
      editCalendarSet(new QPushButton(tr("Edit…"))),
      addCalendarSet(new QPushButton(QStringLiteral("+"))),
      removeCalendarSet(new QPushButton(QStringLiteral("−"))),
      addCalendar(new QPushButton(tr("New Calendar…"))),
      addList(new QPushButton(tr("New List…"))),
      manageAccounts(new QPushButton(tr("Open Calendars Folder"))),
      note(ui::plainLabel()),
      content_(new QWidget(this)),
      manager_(manager) {
  setObjectName("Calendars");
  setMinimumSize(560, 240);
  // The pane itself takes the focus when shown: a table given it would mark its first row.
  setFocusPolicy(Qt::ClickFocus);
  // What lies behind an open editor takes no input until the editor closes.
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  // The popover is a child of the pane and not of content_, so disabling content_ leaves the
  // editor in the popover usable.
  whole->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(8);

  auto* tables = new QGridLayout;
  tables->setHorizontalSpacing(16);
  tables->addWidget(heading(tr("Calendars")), 0, 0);
  tables->addWidget(heading(tr("Reminders")), 0, 1);
  int tag = 0;
  for (QListWidget* table : {calendarsTableView, remindersTableView}) {
    table->setProperty("tag", tag);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setMinimumHeight(180);
    tables->addWidget(table, 1, tag);
    // The tag is captured by value because the loop increments the variable; a reference would
    // also dangle once the constructor returns.
    connect(table, &QListWidget::itemSelectionChanged, this,
            [this, tag] { tableViewSelectionDidChange(tag); });
    ++tag;
  }
  // In a dialog an auto-default button is pressed by Enter, which would open an editor unasked.
  for (QPushButton* add : {addCalendar, addList}) add->setAutoDefault(false);
  tables->addWidget(addCalendar, 2, 0, Qt::AlignLeft);
  tables->addWidget(addList, 2, 1, Qt::AlignLeft);
  connect(addCalendar, &QPushButton::clicked, this, [this] { OnAddCalendar(EntityType::Event); });
  connect(addList, &QPushButton::clicked, this, [this] { OnAddCalendar(EntityType::Reminder); });
  column->addLayout(tables, 1);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  calendarsList->setProperty("tag", 0);
  listList->setProperty("tag", 1);
  for (QComboBox* popup : {calendarsList, listList, calendarSetsList}) {
    popup->setMinimumWidth(220);
    popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    popup->setMinimumContentsLength(kPopupCharacters);
  }
  form->addRow(tr("Default calendar:"), calendarsList);
  form->addRow(tr("Default list:"), listList);
  auto* sets = new QHBoxLayout;
  sets->setSpacing(4);
  sets->addWidget(calendarSetsList);
  for (QPushButton* button : {editCalendarSet, addCalendarSet, removeCalendarSet}) {
    button->setAutoDefault(false);
    sets->addWidget(button);
  }
  for (QPushButton* button : {addCalendarSet, removeCalendarSet}) button->setFixedWidth(28);
  sets->addStretch();
  form->addRow(tr("Calendar set:"), sets);
  column->addLayout(form);
  // activated is emitted for a choice by the user and not for setCurrentIndex(), so refilling a
  // popup does not save a default or switch sets.
  connect(calendarsList, &QComboBox::activated, this,
          [this](int index) { DefaultCalendarChanged(0, index); });
  connect(listList, &QComboBox::activated, this, [this](int index) { DefaultCalendarChanged(1, index); });
  connect(calendarSetsList, &QComboBox::activated, this, &CalendarsViewController::OnChangeActiveSet);
  connect(editCalendarSet, &QPushButton::clicked, this, &CalendarsViewController::OnChangeCalendarSet);
  connect(addCalendarSet, &QPushButton::clicked, this, &CalendarsViewController::OnAddCalendarSet);
  connect(removeCalendarSet, &QPushButton::clicked, this, &CalendarsViewController::OnRemoveCalendarSet);

  auto* bottom = new QHBoxLayout;
  note->setWordWrap(true);
  // Notes quote calendar and account titles, which must appear as typed and not be read as rich
  // text.
  note->setTextFormat(Qt::PlainText);
  note->hide();
  bottom->addWidget(note, 1);
  manageAccounts->setAutoDefault(false);
  bottom->addWidget(manageAccounts, 0, Qt::AlignRight | Qt::AlignTop);
  column->addLayout(bottom);
  connect(manageAccounts, &QPushButton::clicked, this, &CalendarsViewController::OnManageAccounts);

  popover->setObjectName("popover");
  popover->setFrameShape(QFrame::StyledPanel);
  popover->setAutoFillBackground(true);
  new QVBoxLayout(popover);
  popover->layout()->setContentsMargins(0, 0, 0, 0);
  popover->hide();
}

CalendarsViewController::~CalendarsViewController() = default;

void CalendarsViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Calendars", [](QWidget* parent) { return new CalendarsViewController(parent); });
}

// Resolved on each call, so a manager given to the constructor is used throughout and the shared
// one is then not touched.
EventStoreManager& CalendarsViewController::manager() const {
  return manager_ ? *manager_ : EventStoreManager::shared();
}

// The flag is set here and not in showEvent(), so a caller may load the pane before it is shown
// without a second load following.
void CalendarsViewController::viewDidLoad() {
  loaded_ = true;
  reloadCalendars();
  reloadCalendarSets();
}

void CalendarsViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loaded_) viewDidLoad();
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored; the focus then stays where the user left it.
  if (!event->spontaneous()) setFocus();
}

// Defaults come before tables and popups because keepDefault() can add a calendar that both must
// list, and the popups preselect the result. Without dataHelper both defaults stay empty and
// nothing is created or saved.
void CalendarsViewController::reloadCalendars() {
  // A problem told of is gone with the change; the upkeep below tells it again if it is not.
  clearProblems();
  defaultEventCalendar.reset();
  defaultReminderCalendar.reset();
  if (dataHelper) {
    defaultEventCalendar = keepDefault(EntityType::Event);
    defaultReminderCalendar = keepDefault(EntityType::Reminder);
  }
  fillCalendarTables();
  fillDefaultPopups();
}

// Settles which calendar of this kind takes new items and writes it to the active set if it
// differs. In order it tries the calendar the set names, the first writable one the set shows, the
// store's own default and, if no calendar is writable at all, a newly made one. An empty result
// means no access, no active set, no account to create in, a failed save, or writable calendars
// left for the user to choose from.
CalendarPtr CalendarsViewController::keepDefault(EntityType type) {
  calendarstore::Store& store = manager().eventStore();
  // Tested before anything else, so that without access no calendar is created and the saved
  // default is not overwritten.
  if (store.authorizationStatus(type) != calendarstore::AuthorizationStatus::Authorized) return {};
  const CalendarSetPtr set = CalendarSets::shared().activeSet();
  if (!set) return {};
  const bool events = type == EntityType::Event;
  const std::optional<QString> named = events ? set->defaultCalendar() : set->defaultList();
  const auto shown = manager().calendars(type, true, set.get());
  CalendarPtr candidate;
  if (named && !shown) {
    // Chosen among the calendars the set hides: it stays chosen while it is writable.
    const CalendarPtr chosen = manager().defaultCalendar(type, set.get());
    if (chosen && chosen->calendarIdentifier == *named) return chosen;
  }
  if (named && shown) {
    for (const CalendarPtr& calendar : *shown)
      if (calendar->calendarIdentifier == *named) return calendar;
    // The named calendar is no longer among those shown. first() needs a non-empty list, so this
    // relies on calendars() answering with no value, not an empty list, when nothing matches.
    candidate = shown->first();
  } else {
    // Reached when the set names no default, or names one while showing no writable calendar and
    // the name could not be confirmed above.
    candidate = events ? store.defaultCalendarForNewEvents() : store.defaultCalendarForNewReminders();
  }
  if (!candidate) {
    // Opening the pane makes nothing while some calendar takes new items (the user
    // chooses or adds one); only a store with none at all gets one, and is told so.
    const CalendarSet everything;
    if (manager().calendars(type, true, &everything)) return {};
    auto made = store.newCalendar(type);
    if (!made->source) return {};
    made->title = events ? tr("Calendar") : tr("Reminders");
    made->color = calendarFallbackColor();
    // This already runs inside a reload: reloadCalendars() fills the tables from the store after
    // keepDefault() returns, so the new calendar appears without another pass.
    const calendarstore::Result saved = manager().withoutReload([&] { return store.saveCalendar(made); });
    if (!saved) {
      qWarning("\"%s\"", qPrintable(saved.error().message));
      tellProblem(
          tr("Nothing takes new %1, and “%2” could not be made: %3")
              .arg(events ? tr("events") : tr("reminders"), ui::oneLine(made->title), saved.error().message));
      return {};
    }
    tellMade(tr("Nothing took new %1, so “%2” was made in “%3”.")
                 .arg(events ? tr("events") : tr("reminders"), ui::oneLine(made->title),
                      ui::oneLine(made->source->title)));
    // Prefers the store's own object for the new calendar and falls back to the one just saved if
    // the lookup finds nothing.
    const CalendarPtr stored = store.calendar(made->calendarIdentifier);
    candidate = stored ? stored : made;
  }
  // An unset default compares unequal to any identifier, so it is written too. If the set names
  // “a”, which is gone, and “b” is the first shown, the set is saved with “b”; if it already names
  // “b”, nothing is written.
  if (named != candidate->calendarIdentifier) {
    if (events)
      set->setDefaultCalendar(candidate->calendarIdentifier);
    else
      set->setDefaultList(candidate->calendarIdentifier);
    CalendarSets::shared().save(*set);
  }
  return candidate;
}

void CalendarsViewController::fillCalendarTables() {
  fillTable(EntityType::Event);
  fillTable(EntityType::Reminder);
  // The titles are gathered only when the message will be logged. Reading source is valid because
  // fillTable() adds no calendar without one.
  if (lcPreferences().isInfoEnabled()) {
    QStringList shown;
    for (const QList<GroupedCalendar>* rows : {&calendars, &lists})
      for (const GroupedCalendar& row : *rows)
        if (row.calendar)
          shown.append(QStringLiteral("%1 (%2)").arg(row.calendar->title, row.calendar->source->title));
    qCInfo(lcPreferences, "calendars pane lists %s", qPrintable(shown.join(", ")));
  }
}

// Rebuilds one table and its row list in step, appending one entry to each per line. Two accounts
// with two and one calendars give heading 0, calendars 1 and 2, heading 3, calendar 4, in both.
void CalendarsViewController::fillTable(EntityType type) {
  const int tag = type == EntityType::Event ? 0 : 1;
  QListWidget* table = tag == 0 ? calendarsTableView : remindersTableView;
  QList<GroupedCalendar>& rows = tag == 0 ? calendars : lists;
  // Clearing and filling can change the selection, which would otherwise call
  // tableViewSelectionDidChange() while rows and table are out of step.
  const QSignalBlocker quiet(table);
  table->clear();
  rows.clear();
  const CalendarSetPtr set = CalendarSets::shared().activeSet();
  QString lastTitle;
  for (const CalendarPtr& calendar : sortedWithAccounts(manager().eventStore().calendars(type))) {
    if (calendar->source->title != lastTitle) {
      lastTitle = calendar->source->title;
      rows.append({lastTitle, nullptr});
      auto* header = new QListWidgetItem(ui::oneLine(lastTitle), table);
      // Enabled but not selectable, so a click on a heading does not start the selection handler.
      header->setFlags(Qt::ItemIsEnabled);
      QFont font = table->font();
      font.setBold(true);
      font.setPixelSize(11);
      header->setFont(font);
      header->setForeground(palette().color(QPalette::PlaceholderText));
      header->setSizeHint(QSize(0, kHeaderHeight));
    }
    rows.append({std::nullopt, calendar});
    auto* item = new QListWidgetItem(table);
    // The view does not take a row's height from its item widget, and the item has no text of its
    // own, so the height must be given.
    item->setSizeHint(QSize(0, kCalendarHeight));
    auto* cell = new CalendarCell(tag);
    cell->delegate = this;
    cell->calendar = calendar;
    cell->title->setText(ui::oneLine(calendar->title));
    if (calendar->color.isValid()) {
      QPalette colored = cell->title->palette();
      // Over the table's base the label draws in the text role.
      colored.setColor(QPalette::WindowText, calendar->color);
      colored.setColor(QPalette::Text, calendar->color);
      cell->title->setPalette(colored);
    }
    // Without an active set every box is ticked, as nothing is there to hide a calendar.
    cell->checkbox->setChecked(!set || set->shows(calendar->calendarIdentifier, visibilityKey(tag)));
    table->setItemWidget(item, cell);
  }
  // No row has the keyboard's mark until the user moves there.
  table->setCurrentRow(-1, QItemSelectionModel::Clear);
}

void CalendarsViewController::fillDefaultPopups() {
  fillDefaultPopup(EntityType::Event);
  fillDefaultPopup(EntityType::Reminder);
}

// Fills one default popup together with its entry list, headings included, so that the index
// DefaultCalendarChanged() receives fits both.
void CalendarsViewController::fillDefaultPopup(EntityType type) {
  const bool events = type == EntityType::Event;
  QComboBox* popup = events ? calendarsList : listList;
  QList<GroupedCalendar>& entries = events ? editableCalendars : editableLists;
  const CalendarPtr& chosen = events ? defaultEventCalendar : defaultReminderCalendar;
  const QSignalBlocker quiet(popup);
  popup->clear();
  entries.clear();
  const CalendarSetPtr set = CalendarSets::shared().activeSet();
  auto writable = manager().calendars(type, true, set.get());
  // A set that shows no writable calendar of the kind still offers every one, marked.
  const bool hidden = !writable;
  if (hidden) {
    const CalendarSet everything;
    writable = manager().calendars(type, true, &everything);
  }
  // With no writable calendar anywhere the popup stays empty and disabled, and its entry list is
  // empty too.
  popup->setEnabled(writable.has_value());
  if (!writable) return;
  auto* model = qobject_cast<QStandardItemModel*>(popup->model());
  int selected = 0;
  QString lastTitle;
  for (const CalendarPtr& calendar : sortedWithAccounts(*writable)) {
    if (calendar->source->title != lastTitle) {
      lastTitle = calendar->source->title;
      entries.append({lastTitle, nullptr});
      popup->addItem(ui::oneLine(lastTitle));
      // A disabled item cannot be picked, so an account heading does not become the default.
      if (model) model->item(popup->count() - 1)->setEnabled(false);
    }
    entries.append({std::nullopt, calendar, hidden});
    // Read before addItem(), the count is the row this calendar is about to take: with a heading
    // and one calendar already there, it is 2.
    if (chosen && chosen->calendarIdentifier == calendar->calendarIdentifier) selected = popup->count();
    const QString title = ui::oneLine(calendar->title);
    popup->addItem(colorMark(calendar->color, 2), hidden ? tr("%1 (hidden by the set)").arg(title) : title,
                   calendar->calendarIdentifier);
  }
  popup->setCurrentIndex(selected);
}

void CalendarsViewController::reloadCalendarSets() {
  const QSignalBlocker quiet(calendarSetsList);
  calendarSetsList->clear();
  CalendarSets& sets = CalendarSets::shared();
  const int count = sets.count();
  for (int i = 0; i < count; ++i) {
    const CalendarSetPtr set = sets.set(i);
    if (!set) continue;
    calendarSetsList->addItem(colorMark(set->color().value_or(calendarFallbackColor()), 5),
                              ui::oneLine(set->name().value_or(QString())), i);
    // The separator takes up a row of its own, which shifts the later sets down by one; it is left
    // out when there is only the first set.
    if (i == 0 && count > 1) calendarSetsList->insertSeparator(calendarSetsList->count());
  }
  const int active = sets.activeId().value_or(0);
  // Undoes nothing but the separator's shift: with three sets, numbers 0, 1 and 2 are at rows 0, 2
  // and 3. The first set has no remove button.
  calendarSetsList->setCurrentIndex(active == 0 ? 0 : active + 1);
  removeCalendarSet->setVisible(active != 0);
}

// Saves the visibility before reloading, because the reload reads the set again: hiding the
// default calendar can make keepDefault() pick another. With no active set nothing is stored and
// the reload puts the tick back.
void CalendarsViewController::calendarCell(int tag, const CalendarPtr& calendar, bool visible) {
  if (const CalendarSetPtr set = CalendarSets::shared().activeSet(); set && calendar) {
    set->setShows(calendar->calendarIdentifier, visibilityKey(tag), visible);
    CalendarSets::shared().save(*set);
    setForceReload();
  }
  reloadCalendars();
}

void CalendarsViewController::DefaultCalendarChanged(int tag, int index) {
  const QList<GroupedCalendar>& entries = tag != 0 ? editableLists : editableCalendars;
  const CalendarSetPtr set = CalendarSets::shared().activeSet();
  // The row indexes the entry list filled alongside the popup, so the two must not be changed
  // separately. An index outside the list leaves the set as it is.
  if (set && index >= 0 && index < entries.size()) {
    const CalendarPtr& calendar = entries[index].calendar;
    const std::optional<QString> identifier =
        calendar ? std::optional(calendar->calendarIdentifier) : std::nullopt;
    if (tag != 0)
      set->setDefaultList(identifier);
    else
      set->setDefaultCalendar(identifier);
    CalendarSets::shared().save(*set);
    (tag != 0 ? defaultReminderCalendar : defaultEventCalendar) = calendar;
  }
  setForceReload();
}

void CalendarsViewController::OnManageAccounts() {
  ui::Workspace::shared().openURL(QUrl::fromLocalFile(manager().eventStore().root()));
}

// Turns the popup row back into a set number: rows 2 and 3 mean sets 1 and 2. The switch must come
// before reloadCalendars(), which reads the active set for ticks and defaults.
void CalendarsViewController::OnChangeActiveSet(int index) {
  CalendarSets::shared().setActive(index <= 0 ? 0 : index - 1);
  removeCalendarSet->setVisible(index > 0);
  reloadCalendars();
  setForceReload();
}

void CalendarsViewController::OnChangeCalendarSet() {
  if (CalendarSets::shared().activeSet()) openSetEditor(false, editCalendarSet);
}

// Row 0, the first set, cannot be removed, and an empty popup gives -1, which is refused as well.
// Otherwise the separator is discounted, so row 3 removes set 2.
void CalendarsViewController::OnRemoveCalendarSet() {
  const int index = calendarSetsList->currentIndex();
  if (index <= 0) return;
  CalendarSets::shared().removeSet(index - 1);
  // Both reloads are needed after the removal: the ticks and defaults follow whichever set is now
  // active, and the popup's rows have moved.
  reloadCalendars();
  reloadCalendarSets();
  setForceReload();
}

void CalendarsViewController::OnAddCalendarSet() { openSetEditor(true, addCalendarSet); }

void CalendarsViewController::tellMade(const QString& text) {
  made_.append(text);
  showNotes();
}

void CalendarsViewController::tellProblem(const QString& text) {
  problems_.append(text);
  showNotes();
}

// Drops the problems only. Notes about calendars that were made stay, so a reload does not wipe
// out news the user may not have read.
void CalendarsViewController::clearProblems() {
  problems_.clear();
  showNotes();
}

void CalendarsViewController::showNotes() {
  const QStringList all = made_ + problems_;
  note->setText(all.join('\n'));
  note->setVisible(!all.isEmpty());
}

// Prepares a calendar in memory and hands it to the editor. Nothing is stored at this point, so
// cancelling leaves the store unchanged.
void CalendarsViewController::OnAddCalendar(EntityType type) {
  clearProblems();
  // On this computer unless the user chooses another account in the editor.
  auto made = manager().eventStore().newCalendar(type);
  // A new calendar without an account means there is nowhere to save it, so the user is told and
  // no editor opens.
  if (!made->source) {
    tellProblem(type == EntityType::Event ? tr("No account takes new calendars.")
                                          : tr("No account takes new lists."));
    return;
  }
  made->color = calendarFallbackColor();
  QPushButton* anchor = type == EntityType::Event ? addCalendar : addList;
  openCalendarEditor(made, anchor, QPoint(0, anchor->height()));
}

// Uses the selection as a click: it opens the editor for an editable row and then clears the
// selection, so the same row can be chosen again.
void CalendarsViewController::tableViewSelectionDidChange(int tag) {
  QListWidget* table = tag == 0 ? calendarsTableView : remindersTableView;
  const QList<GroupedCalendar>& rows = tag == 0 ? calendars : lists;
  const QList<QListWidgetItem*> selected = table->selectedItems();
  if (selected.isEmpty()) return;
  const int row = table->row(selected.first());
  if (row >= 0 && row < rows.size() && !rows[row].isHeader() && isEditable(rows[row].calendar)) {
    const QRect cell = table->visualItemRect(selected.first());
    // Item rectangles are in viewport coordinates, hence the viewport as anchor. For a 22-pixel
    // row starting at 34, bottomLeft() is at 55 and the offset is -10 + 11 = 1, so the popover's
    // top is wanted at 56, just below the row.
    openCalendarEditor(rows[row].calendar, table->viewport(),
                       cell.bottomLeft() + QPoint(0, -10 + cell.height() / 2));
  }
  // Clearing the selection would emit the signal again and re-enter this handler.
  const QSignalBlocker quiet(table);
  table->clearSelection();
  table->setCurrentRow(-1, QItemSelectionModel::Clear);
}

// Closed editors remain children of the popover until the event loop deletes them, so those marked
// as closing are skipped. The result is also null while the pane itself is hidden.
QWidget* CalendarsViewController::shownEditor() const {
  if (!popover->isVisible()) return nullptr;
  for (QWidget* child : popover->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->property("closing").toBool()) return child;
  return nullptr;
}

// The editor works on the very object passed in, not on a copy made here. It has no parent until
// showPopover() puts it into the popover's layout.
void CalendarsViewController::openCalendarEditor(const CalendarPtr& calendar, QWidget* anchor, QPoint at) {
  auto* editor = new CalendarEditViewController(manager());
  editor->calendar = calendar;
  editor->delegate = this;
  editor->viewDidLoad();
  showPopover(editor, anchor, at);
}

void CalendarsViewController::openSetEditor(bool newSet, QWidget* anchor) {
  auto* editor = new CalendarSetEditViewController;
  editor->newSet = newSet;
  editor->delegate = this;
  editor->viewDidLoad();
  showPopover(editor, anchor, QPoint(0, anchor->height()));
}

void CalendarsViewController::showPopover(QWidget* editor, QWidget* anchor, QPoint at) {
  // Must precede the disabling below, because closing enables the content again. It also retires
  // an earlier editor, so that one at most is showing.
  closePopover();
  content_->setEnabled(false);
  popover->layout()->addWidget(editor);
  // Made after the pane was guarded: its pop-ups too step only once chosen.
  focuswheel::stepOnlyWhenFocusedBelow(editor);
  popover->adjustSize();
  // Below the anchor, kept inside the pane.
  const QPoint wanted = anchor->mapTo(this, at);
  const QSize size = popover->size();
  // In a pane 560 wide a popover 300 wide can start at 260 at most, so a wanted 400 becomes 260.
  // The inner qMax keeps the upper bound from going negative when the popover is larger than the
  // pane.
  popover->move(qBound(0, wanted.x(), qMax(0, width() - size.width())),
                qBound(0, wanted.y(), qMax(0, height() - size.height())));
  popover->show();
  popover->raise();
  editor->show();
  editor->setFocus();
}

// Hides the editors at once but leaves their deletion to the event loop, since a delegate call can
// arrive from code still running in the editor. Calling it with nothing open is harmless.
void CalendarsViewController::closePopover() {
  // The editor may be inside its own button's click.
  for (QWidget* child : popover->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->setProperty("closing", true);
    child->hide();
    child->deleteLater();
  }
  popover->hide();
  content_->setEnabled(true);
}

void CalendarsViewController::calendarEditDidCancel() { closePopover(); }

// A calendar's title and colour appear in the tables and default popups, which the reload refills;
// the popup of sets does not depend on them.
void CalendarsViewController::calendarEditDidSave() {
  closePopover();
  reloadCalendars();
  setForceReload();
}

void CalendarsViewController::calendarSetEditDidCancel() { closePopover(); }

// Unlike a calendar save, this also refills the popup of sets, which shows each set's name and
// colour and may have gained a row.
void CalendarsViewController::calendarSetEditDidSave() {
  closePopover();
  reloadCalendars();
  reloadCalendarSets();
  setForceReload();
}
