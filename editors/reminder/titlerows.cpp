// The title and the place with its map.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/flatbutton.h"
#include "editors/panels/mapservices.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "platform/foundation/localization.h"
#include "popover/mapslinks.h"

using foundation::tr;
using namespace reminderrows;

// Builds the title field and the location row with its arriving or leaving choice, and answers
// their callbacks. Typing a title updates the heading, the save button and the toolbar, while a
// location change goes to commonEnding or only to updateSaveButton, as the row asks. The text
// field callbacks also decide when the button for opening the URL shows.
void ReminderViewControllerMac::buildTitleRows(QVBoxLayout* column) {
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
  // Stays hidden until locationRowMapShown reports that the map is visible.
  proximity = new SegmentedControl({tr("None"), tr("Arriving"), tr("Leaving")}, locationView);
  proximity->setFixedHeight(kRowHeight);
  proximity->hide();
  locationColumn->addWidget(proximity, 0, Qt::AlignHCenter);
  column->addWidget(locationView);

  connect(theTitle, &QLineEdit::textEdited, this, [this] { titleDidChange(); });
}

void ReminderViewControllerMac::titleDidChange() {
  const QString text = theTitle->text();
  // A title of spaces alone counts as empty here, but any other title is shown untrimmed.
  navigationTitle->setText(text.trimmed().isEmpty() ? tr("New Reminder") : text);
  // Runs before the toolbar is updated, because for a new reminder the branch below reads whether
  // the save button is hidden.
  updateSaveButton();
  if (currentReminder_) {
    // Never for a copy (its reminder is the original) or a list that takes no changes.
    showToolbar(!forceDate_ && currentCalendar && currentCalendar->allowsContentModifications, false);
  } else {
    showToolbar(false, saveButton->isHidden());
  }
  updateKeyViewLoop();
}

// Other fields are ignored. The open button shows only when the URL field has text and is not
// being edited.
void ReminderViewControllerMac::textFieldEditingChanged(TextField* field, bool editing) {
  if (field != url) return;
  openURL->setVisible(!editing && !url->text().isEmpty());
}

void ReminderViewControllerMac::textFieldDidReturn(TextField*) {}

bool ReminderViewControllerMac::textFieldArrowKey(TextField*, int) { return false; }

void ReminderViewControllerMac::locationRowDidChange(bool collapseToolbar) {
  if (collapseToolbar)
    commonEnding();
  else
    updateSaveButton();
}

void ReminderViewControllerMac::locationRowMapShown(bool shown) { proximity->setVisible(shown); }

void ReminderViewControllerMac::locationRowOpenInMaps() {
  const maps::Coordinate at = locationRow->currentLocation();
  // Without a valid coordinate there is no place to open, so the request ends here.
  if (!maps::isValid(at)) return;
  const popover::Place place{locationRow->location->text(),
                             calendarstore::Coordinate{at.latitude, at.longitude}, theTitle->text()};
  popover::openPlace(place, [this] { leavingForApplication(); });
}
