// The colours of the rows and their texts by theme.

#include <QScrollArea>

#include "editors/panels/timeviewmiddle.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/colorhelpers.h"
#include "model/theme.h"

using namespace reminderrows;

// Needs the whole form to exist, since it uses the controls without checking them. Each step
// copies a widget's palette, changes a few roles and sets it back, so the text, placeholder and
// base colours set by the separate steps add up on one widget instead of replacing each other.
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
  // The viewport is a widget of its own that covers the inside of the scroll area, so it gets the
  // same palette and fill.
  scrollView->viewport()->setPalette(background);
  scrollView->viewport()->setAutoFillBackground(true);
  const QColor rowColor = darkest ? darkBackgroundColor() : QColor(Qt::white);
  // Naming the element type lets colorView, which has a class of its own, stand in one list with
  // the plain rows.
  for (ColoredView* row : std::initializer_list<ColoredView*>{
           theTitleView, locationView, onADayView, allDayView, dateStartView, dateEndView, priorityView,
           repeatingView, repeatingEndView, calendarView, colorView, urlView, notesView, attachmentsView}) {
    row->setColor(rowColor);
    row->update();
  }
  dateMiddleView->setColor(rowColor);
  const QColor text = darkest ? QColor(Qt::white) : platformcolors::darkGray();
  // The due row's pickers and day label are left out of this list, so this colour isn't set on
  // them here; setDueColor() runs right after. The proximity and priority controls are containers,
  // and Qt passes their palette on to the segment buttons inside.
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
  // This has to be the colour the rows were just given: the fields with an opaque base would
  // otherwise stand out as boxes on their rows.
  applyFieldBases(rowColor);
  QFont notesFont = notes->font();
  // A size in pixels, unlike one in points, doesn't vary with the screen's logical resolution.
  notesFont.setPixelSize(13);
  notes->setFont(notesFont);
  colorView->color->setDarkMode(darkest);
  colorView->setLabelColor(text);
  // The dark look of the segments: the chosen one is filled dark under its white text, not
  // light as the platform's light controls are.
  if (darkest) {
    for (QWidget* segments : std::initializer_list<QWidget*>{proximity, priority}) {
      QPalette palette = segments->palette();
      // Set on the container, the Button role reaches its segment buttons by inheritance; the text
      // roles set earlier are kept because the palette is read back first.
      palette.setColor(QPalette::Button, QColor(72, 72, 74));
      segments->setPalette(palette);
    }
  }
  // The natural-language line has its own placeholder rule, apart from the four fields above.
  // Values 3 and 6 take the theme gray and other non-zero values the pale colour, while 0 matches
  // neither branch and keeps the placeholder colour the line already has.
  const int raw = rawValue(theme.currentTheme());
  if (raw == 3 || raw == 6)
    setPlaceholderColor(naturalInput, themeGrayColor());
  else if (raw != 0)
    setPlaceholderColor(naturalInput, QColor(235, 235, 241));
}

// Changes only the Base role, the one text fields fill themselves with, so the text and
// placeholder colours set before the call survive.
void ReminderViewControllerMac::applyFieldBases(const QColor& rowColor) {
  for (QWidget* field :
       std::initializer_list<QWidget*>{theTitle, locationRow->location, url, repeatingEndCount, dateStart,
                                       dateStartTime, dateEnd, dateEndTime, repeatingEndDate}) {
    QPalette palette = field->palette();
    // With a clear base the row behind shows through, so these fields need no colour of their own
    // when the theme changes.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
  }
  // The token chips are mixed from the base, so it is the row's colour rather than clear.
  for (QWidget* field : std::initializer_list<QWidget*>{notes, attachmentsRow->attachments}) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, rowColor);
    field->setPalette(palette);
  }
}
