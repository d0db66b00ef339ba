#include "paging/pagers.h"

#if __has_include("views/month/datelabelview.h")
#include "views/month/datelabelview.h"
void YearPageController::dateLabelClicked(DateLabelView* label) {
  if (label) yearDayClicked(label->date);
}
#else
void YearPageController::dateLabelClicked(DateLabelView*) {}
#endif
