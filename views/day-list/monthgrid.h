#pragma once

#include <QColor>
#include <QList>
#include <optional>

#include "model/vmappointment.h"

// What the day list uses of the month grid shown above it: the grid implements
// these, the list only reads the day cells and lights them.
class DayCellView {
 public:
  virtual ~DayCellView() = default;
  // The records overlapping the cell's day.
  virtual QList<VMAppointmentPtr> appointments() const = 0;
  // When set, the cell draws its selected-day mark in this colour.
  virtual std::optional<QColor> highlightColor() const = 0;
  virtual void setHighlightColor(std::optional<QColor> color) = 0;
  // Redraws the whole cell.
  virtual void redisplay() = 0;
};

class MonthGridView {
 public:
  virtual ~MonthGridView() = default;
  // The 42 day cells in grid order, or none before the grid is filled.
  virtual std::optional<QList<DayCellView*>> dayLabels() const = 0;
};
