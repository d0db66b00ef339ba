#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <functional>
#include <optional>

#include "controls/colorbutton.h"
#include "controls/coloredviews.h"
#include "controls/colorgridview.h"

namespace panels {

// The user's custom colours as the editors keep them in "customColors": newest first, each an
// archived colour. Entries that are not colours are skipped; no setting gives an empty list.
QList<QColor> loadCustomColors();
// Writes the list as it stands.
void storeCustomColorList(const QList<QColor>& colors);
// The palette of the colour button: `rows` rows of `columns` boxes filled from `colors` in
// order, the rest clear (an empty box).
JXColorButton::Palette paletteFromColors(const QList<QColor>& colors, int rows = 3, int columns = 5);
// The colours a palette shows, row by row, empty boxes left out.
QList<QColor> colorsFromPalette(const JXColorButton::Palette& palette);

// The colour row of the event and reminder pages: its label, the colour button with the
// user's custom colours, and the mark of the colour the item will have (its own, else its
// calendar's). It keeps the own colour the user picked and whether it is a new custom colour;
// the page reads both when it saves.
class ColorRow : public ColoredView, public JXColorButtonDelegate {
  Q_OBJECT

 public:
  explicit ColorRow(QWidget* parent = nullptr);

  QLabel* colorLabel;
  JXColorButton* color;
  LampView* colorLamp;

  // Called after every colour choice, once the row holds the new colour.
  std::function<void()> onColorChosen;

  std::optional<QColor> currentColor() const { return currentColor_; }
  void setCurrentColor(const std::optional<QColor>& color);
  bool saveCurrentColor() const { return saveCurrentColor_; }
  const QList<QColor>& currentColors() const { return currentColors_; }

  // The calendar's colour: the mark shows it while there is no own colour, and the button's
  // default row offers it.
  void setCalendarColor(const QColor& color);
  QColor calendarColor() const { return calendarColor_; }
  // The mark's all-day form.
  void setAllDay(bool allDay);
  // The colour the item will have.
  QColor shownColor() const;
  void setLabelColor(const QColor& color);
  // The row's part of a page's fields: the own colour and the custom colours.
  template <typename Fields>
  void writeFields(Fields& fields) const {
    fields.currentColor = currentColor_;
    fields.saveCurrentColor = saveCurrentColor_;
    fields.currentColors = currentColors_;
  }

  // JXColorButtonDelegate
  void colorButton(JXColorButton* button, const QColor& didSelect,
                   JXColorGridViewSelectionType selectionType) override;
  void colorButtonDidChangeColors() override;

 private:
  void updateLamp();

  std::optional<QColor> currentColor_;
  bool saveCurrentColor_ = false;
  QList<QColor> currentColors_;
  QColor calendarColor_;
};

}  // namespace panels
