// The repeat and its end.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/popupbutton.h"
#include "editors/panels/stepper.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderrules.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/recurrencetexts.h"
#include "platform/foundation/localization.h"

using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceRule;
using foundation::Date;
using foundation::tr;
using namespace reminderrows;

// Builds the rows for how often a reminder repeats and when it stops, and keeps currentRepeat and
// currentEnd in step with them. A choice in the first popup either clears the rule, stores a
// preset or opens the custom panel, which hands its result to repeatCustomViewDidFinish. When the
// rule is removed, replaced from the panel or given another frequency, the end popup goes back to
// row 0 and OnRepeatEndChanged is called directly, because setting an index in code does not emit
// activated. Changes to the rule or its end finish in commonEnding.
void ReminderViewControllerMac::buildRepeatRows(QVBoxLayout* column) {
  repeating = new PopUpButton;
  repeating->addItems({tr("Never"), QString(), tr("Every Day"), tr("Every Week"), tr("Every 2 Weeks"),
                       tr("Every Month"), tr("Every 3 Months"), tr("Every 6 Months"), tr("Every Year"),
                       QString(), tr("Custom…")});
  // The separator goes in at 1 and pushes the empty placeholder to 2, where it is removed, so the
  // rows keep their listed numbers: Every Day 2, Every Year 8, the second separator 9, Custom 10.
  // An entry added or moved here shifts the rows that reminderrules maps to rules.
  repeating->insertSeparator(1);
  repeating->removeItem(2);
  repeating->insertSeparator(9);
  repeating->removeItem(10);
  repeatingView = labelledRow(column, tr("Repeat"), repeatingLabel, repeating);

  repeatingEnd = new PopUpButton;
  repeatingEnd->addItems({tr("Never"), QString(), tr("On Date"), tr("After")});
  // Leaves Never at 0, On Date at 2 and After at 3; the end handlers test for 0 and 2 and take
  // other rows as a count.
  repeatingEnd->insertSeparator(1);
  repeatingEnd->removeItem(2);
  repeatingEndView = labelledRow(column, tr("End Repeat"), repeatingEndLabel, repeatingEnd);
  // The cast is unchecked and relies on labelledRow giving its row a QHBoxLayout.
  auto* line = static_cast<QHBoxLayout*>(repeatingEndView->layout());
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

  // Hidden until the page knows what it shows.
  repeatingView->hide();
  repeatingEndView->hide();
  // textEdited reports typing but not setText, so the "1" that OnRepeatEndChanged writes does not
  // come back through here.
  connect(repeatingEndCount, &QLineEdit::textEdited, this, [this] { repeatEndCountDidChange(); });
  panels::showNumberWhenDone(repeatingEndCount, [this] {
    return currentEnd && currentEnd->occurrenceCount > 0 ? int(currentEnd->occurrenceCount) : 1;
  });
  connect(repeating, &QComboBox::activated, this, [this] { OnRepeatChanged(); });
  connect(repeatingEnd, &QComboBox::activated, this, [this] { OnRepeatEndChanged(); });
}

// Sets the popup from currentRepeat without running OnRepeatChanged. Only a rule on the custom row
// gets its readable text as title; otherwise an earlier custom title is cleared.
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

// The flag marks changes made by code while the picker is set. The minimum goes first, since a
// date before the old minimum would not be accepted as it is.
void ReminderViewControllerMac::showRepeatEndDate(Date earliest, Date shown) {
  settingRepeatEnd_ = true;
  repeatingEndDate->setMinimumDateTime(foundation::toDateTime(earliest));
  repeatingEndDate->setDateValue(shown);
  settingRepeatEnd_ = false;
}

void ReminderViewControllerMac::OnRepeatChanged() {
  const int row = repeating->currentIndex();
  if (row == reminderrules::kNoRepeatRow) {
    // Read before the reset, so choosing Never when nothing repeated does not count as a change.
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
    // Compared before the rule is replaced. Going from Every Week to Every 2 Weeks keeps the
    // frequency and so the chosen end; going to Every Month resets the end to Never.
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
  // The panel's inputs are set before viewDidLoad, and the frame is measured only after it.
  panel->delegate = this;
  panel->eventStartDate = dateStart->dateValue();
  panel->currentRepeat = currentRepeat;
  panel->currentEnd = currentEnd;
  layout->addWidget(panel);
  panel->viewDidLoad();
  frame->adjustSize();
  const QPoint below = repeating->mapTo(this, QPoint(0, repeating->height()));
  // Centred on the popup's left edge, then kept inside the view: with a width of 300, a frame of
  // 200 and an edge at 120, x is 120 - 100 = 20. A frame too tall to fit below moves up over the
  // popup.
  frame->move(qBound(0, width() - frame->width(), qMax(0, below.x() - frame->width() / 2)),
              qMin(below.y(), qMax(0, height() - frame->height())));
  frame->show();
  frame->raise();
  repeatPopover = frame;
  repeating->setEnabled(false);
}

// An empty result keeps the rule as it was. The popup is synced even then, because choosing Custom
// had already moved it to that row.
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
  // Deleted later because the panel inside this frame may still be running the call that led here.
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
        // A count of 0 marks an end by date; an end by count has no date instead.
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

// Text that gives no number leaves the last count in currentEnd, and that count is what
// showNumberWhenDone is given.
void ReminderViewControllerMac::repeatEndCountDidChange() {
  const std::optional<int> count = panels::typedNumber(repeatingEndCount->text());
  if (!count) return;  // being typed over
  currentEnd = RecurrenceEnd{std::nullopt, *count};
  commonEnding();
}
