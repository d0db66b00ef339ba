#pragma once
// The alert sheets the popover controller opens, as its tests find and answer them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "tests/model/waituntil.h"

namespace popovertest {

// The alert sheet that `owner` shows, once it shows; none after the wait.
inline QMessageBox* shownAlert(QWidget& owner) {
  QMessageBox* found = nullptr;
  modeltest::waitUntil([&] {
    const auto boxes = owner.findChildren<QMessageBox*>();
    for (QMessageBox* box : boxes)
      if (box->isVisible()) found = box;
    return found != nullptr;
  });
  return found;
}

inline void answer(QMessageBox* box, const QString& button) {
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* each : box->buttons())
    if (each->text() == button) return each->click();
  FAIL() << "no button " << button.toStdString();
}

}  // namespace popovertest
