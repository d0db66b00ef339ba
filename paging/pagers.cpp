/*
 * Reports the date of a day label clicked in a year page; a null label is ignored.
 */
#include "paging/pagers.h"

#include "views/month/datelabelview.h"

void YearPageController::dateLabelClicked(DateLabelView* label) {
  if (label) yearDayClicked(label->date);
}
