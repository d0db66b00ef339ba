/*
 * Fills the shared part of a display record and picks out the records that may fall in given
 * periods. A record's titles must be set before the attachment mark is applied, because the marked
 * title is built from the unmarked one. The colour step chooses a base colour, then takes its
 * shades from a small cache per thread or works them out. The period filter reads nothing but the
 * records' dates and hands out shared pointers, so one record can sit in several lists.
 */
#include "model/vmappointment.h"

#include <algorithm>
#include <array>

#include "model/colorhelpers.h"
#include "model/colortag.h"
#include "platform/calendarstore/model.h"

VMAppointment::VMAppointment()
    : color(QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f)),
      darkerColor(darkBackgroundColor()),
      lighterColor(Qt::white) {}

VMAppointment::VMAppointment(const QString& message) : VMAppointment() { error = message; }

void VMAppointment::applyAttachmentMark(const QStringList& attachments) {
  hasAttachment = !attachments.isEmpty();
  fullTitle = fullTitleNoAttachment;
  if (hasAttachment) fullTitle = fullTitleNoAttachment.value_or(QString()) + QStringLiteral(" \u00B0");
}

// A valid tag in the notes wins over the calendar's colour. Clearing the custom colour first keeps
// a tag since deleted from the notes from living on after a refresh.
void VMAppointment::applyRecordColor(const QString& notes, const calendarstore::Calendar* calendar) {
  customColor.reset();
  if (const std::optional<ColorTag> tag = firstColorTag(notes)) customColor = colorFromHex(tag->digits);
  if (customColor) {
    color = *customColor;
  } else if (calendar && calendar->color.isValid()) {
    color = calendar->color;
  }

  // Loads colour thousands of records from a handful of colours: each thread keeps the shades
  // of the last colours it worked out.
  struct Shades {
    QColor from, color, darker, lighter;
    bool dark = false;
  };
  thread_local std::array<Shades, 4> kept;
  thread_local size_t nextToFill = 0;
  // The spec is compared as well because Qt can call an Rgb and an ExtendedRgb colour equal. An
  // invalid colour never matches and is worked out anew.
  for (const Shades& k : kept) {
    if (k.from.isValid() && k.from == color && k.from.spec() == color.spec()) {
      color = k.color;
      colorIsDark = k.dark;
      darkerColor = k.darker;
      lighterColor = k.lighter;
      return;
    }
  }
  // applyShades may replace white, so the colour asked for is kept as the key; otherwise the next
  // white record would miss its entry.
  const QColor from = color;
  applyShades();
  kept[nextToFill] = {from, color, darkerColor, lighterColor, colorIsDark};
  nextToFill = (nextToFill + 1) % kept.size();
}

void VMAppointment::applyShades() {
  // A CMYK colour has five components and no luminance here: never dark, never replaced.
  colorIsDark = false;
  if (color.spec() != QColor::Cmyk && color.isValid()) {
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const double luminance = (299 * r + 587 * g + 114 * b) / 1000;
    // Pure red gives 0.299 and is dark; pure green gives 0.587 and is not.
    colorIsDark = luminance < 0.3;
    // Pure white would vanish on the light backgrounds.
    if (luminance == 1.0) color = QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f);
  }

  float h = 0, s = 0, v = 0, a = 0;
  const QColor rgb = color.toRgb();
  if (rgb.isValid()) {
    rgb.getHsvF(&h, &s, &v, &a);
    h = std::max(h, 0.0f);  // greys have no hue
  }
  darkerColor = QColor::fromHsvF(h, s, v * 0.5f, a);
  // A near-grey darker than 0.55 is lifted to that brightness, as less saturation would hardly
  // change it: grey 0.4 becomes 0.55. Other colours keep their brightness and 30 % of their
  // saturation.
  lighterColor =
      (s < 0.01f && v < 0.55f) ? QColor::fromHsvF(h, s, 0.55f, a) : QColor::fromHsvF(h, s * 0.3f, v, a);
}

QList<VMAppointmentPtr> recordsOverlapping(const QList<VMAppointmentPtr>& records, foundation::Date from,
                                           foundation::Date to) {
  const Period period{from, to};
  return std::move(recordsOverlappingEach(records, {&period, 1}).front());
}

std::vector<QList<VMAppointmentPtr>> recordsOverlappingEach(const QList<VMAppointmentPtr>& records,
                                                            std::span<const Period> periods) {
  std::vector<QList<VMAppointmentPtr>> within(periods.size());
  // Half of an even share: 1200 records over 3 periods reserve 200 places in each list.
  for (QList<VMAppointmentPtr>& list : within) list.reserve(records.size() / qsizetype(2 * periods.size()));
  constexpr qsizetype ahead = 16;
  for (qsizetype i = 0; i < records.size(); ++i) {
    // The dates lie in a record's first two cache lines; the records lie all over memory.
    if (i + ahead < records.size()) {
      const char* next = reinterpret_cast<const char*>(records[i + ahead].get());
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    const VMAppointment* record = records[i].get();
    const bool dated = record && record->startDateInterval && record->endDateInterval;
    for (size_t k = 0; k < periods.size(); ++k) {
      // For the period [100, 200) a record of 50–100 stays and one of 200–250 is left out. An end
      // before the start counts as the start, and a null entry is passed on like a record without
      // dates.
      if (dated && (*record->startDateInterval >= periods[k].to ||
                    std::max(*record->startDateInterval, *record->endDateInterval) < periods[k].from))
        continue;
      within[k].append(records[i]);
    }
  }
  return within;
}
