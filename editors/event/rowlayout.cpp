#include "editors/event/rowlayout.h"

FormLayout layoutForm(const FormRows& rows) {
  FormLayout layout;
  int y = 0;
  for (std::size_t i = 0; i < kFormRowCount; ++i) {
    const auto row = FormRow(i);
    RowFrame& frame = layout.rows[i];
    if (!rows.isShown(row)) {
      frame = RowFrame{y, 0, 0};
      continue;
    }
    // The map hangs under the location row without a gap of its own.
    frame.top = row == FormRow::map ? 0 : 1;
    frame.height = row == FormRow::notes ? rows.notesHeight : row == FormRow::map ? rows.mapHeight : 32;
    frame.y = y + frame.top;
    y = frame.y + frame.height;
  }
  layout.height = y;
  return layout;
}
