/*
 * Lets the user pick an item's own colour and keeps the list of custom colours in step with the
 * settings. The free functions turn that list into the button's grid of boxes and back, with
 * transparent standing for an empty box. The row loads the list once when built; a choice in the
 * button arrives in colorButton(), a changed palette in colorButtonDidChangeColors(), which writes
 * the list back. The lamp follows shownColor(), so a change to the own or the calendar colour ends
 * in updateLamp().
 */
#include "editors/panels/colorrow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVariantList>

#include "controls/colorgridview.h"
#include "model/colortag.h"
#include "model/plistmanager.h"
#include "platform/foundation/colorarchive.h"

namespace panels {

namespace {

// Must match the filler of paletteFromColors(), or unused boxes would come back as colours.
bool isEmptyBox(const QColor& color) {
  return isEqualRGB(rgbColor(color), rgbColor(QColor(Qt::transparent)));
}

}  // namespace

QList<QColor> loadCustomColors() {
  QList<QColor> colors;
  const std::optional<QVariantList> stored = PlistManager::shared().defaults().arrayForKey("customColors");
  if (!stored) return colors;
  for (const QVariant& item : *stored)
    if (const std::optional<QColor> color = foundation::decodeColor(item.toByteArray()))
      colors.append(*color);
  return colors;
}

void storeCustomColorList(const QList<QColor>& colors) {
  QVariantList list;
  for (const QColor& color : colors) list.append(foundation::encodeColor(color));
  PlistManager::shared().defaults().set(list, "customColors");
}

JXColorButton::Palette paletteFromColors(const QList<QColor>& colors, int rows, int columns) {
  JXColorButton::Palette palette;
  for (int r = 0; r < rows; ++r) {
    QList<QColor> row;
    for (int k = 0; k < columns; ++k) {
      // Row by row: with five columns, row 1, box 2 shows colour 7, counted from 0. Colours beyond
      // the last box are left out, so 3 by 5 boxes show at most 15.
      const int index = r * columns + k;
      row.append(index < colors.size() ? colors[index] : QColor(Qt::transparent));
    }
    palette.append(row);
  }
  return palette;
}

QList<QColor> colorsFromPalette(const JXColorButton::Palette& palette) {
  QList<QColor> colors;
  // The first row sets the width: a longer row is cut to it, a shorter one read to its end.
  const qsizetype width = palette.isEmpty() ? 0 : palette.first().size();
  for (const QList<QColor>& row : palette)
    for (qsizetype k = 0; k < qMin(width, row.size()); ++k)
      if (!isEmptyBox(row[k])) colors.append(row[k]);
  return colors;
}

ColorRow::ColorRow(QWidget* parent)
    : ColoredView(parent),
      colorLabel(new QLabel(this)),
      color(new JXColorButton(this)),
      colorLamp(new LampView(this)) {
  setFixedHeight(32);
  colorLabel->setText(QCoreApplication::translate("ColorRow", "Color"));
  colorLamp->setFixedSize(12, 12);
  color->setFixedSize(color->sizeHint());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->setSpacing(8);
  layout->addWidget(colorLabel);
  layout->addStretch(1);
  layout->addWidget(colorLamp);
  layout->addWidget(color);

  color->delegate = this;
  color->setDefaultColorTitle(QStringLiteral("╳"));
  color->setCustomColorTitle(QCoreApplication::translate("ColorRow", "Custom"));
  color->setColor(Qt::transparent);
  currentColors_ = loadCustomColors();
  color->setColors(paletteFromColors(currentColors_));
}

void ColorRow::setCurrentColor(const std::optional<QColor>& value) {
  currentColor_ = value;
  updateLamp();
}

void ColorRow::setCalendarColor(const QColor& value) {
  calendarColor_ = value;
  color->setDefaultColor(value);
  updateLamp();
}

void ColorRow::setAllDay(bool allDay) {
  colorLamp->setAllDay(allDay);
  colorLamp->update();
}

QColor ColorRow::shownColor() const { return currentColor_.value_or(calendarColor_); }

void ColorRow::setLabelColor(const QColor& value) {
  QPalette palette = colorLabel->palette();
  palette.setColor(QPalette::WindowText, value);
  colorLabel->setPalette(palette);
}

void ColorRow::updateLamp() {
  colorLamp->setColor(shownColor());
  colorLamp->update();
}

void ColorRow::colorButton(JXColorButton*, const QColor& didSelect,
                           JXColorGridViewSelectionType selectionType) {
  // The button never keeps the choice: the mark shows it.
  color->setColor(Qt::transparent);
  // Picking the default or an empty box means no own colour, so the item goes back to its
  // calendar's.
  if (selectionType == JXColorGridViewSelectionType::defaultColorSelection || isEmptyBox(didSelect))
    currentColor_.reset();
  else
    currentColor_ = didSelect;
  // Set anew by each choice, so picking a box after a custom colour turns it off again;
  // setCurrentColor() leaves it as it is.
  saveCurrentColor_ = selectionType == JXColorGridViewSelectionType::customColorSelection;
  updateLamp();
  if (onColorChosen) onColorChosen();
}

// Every colour the palette shows is kept, also those after an empty box that a drag moved in
// front of them. The row keeps the same list, so a custom colour saved later goes in front of
// the palette as it now stands.
void ColorRow::colorButtonDidChangeColors() {
  // Gaps close up here: boxes A, empty, B are stored as A, B.
  currentColors_ = colorsFromPalette(color->colors());
  storeCustomColorList(currentColors_);
}

}  // namespace panels
