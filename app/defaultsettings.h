#pragma once

#include <QString>
#include <QVariantList>

// The stored name that stands for the desktop's own notification sound in
// "eventSound" and "reminderSound"; any other name is a sound file of ours.
inline constexpr const char* kDefaultSoundName = "DefaultSoundName";

// Runs at every launch on the main thread, before the calendar sets load: gives
// every missing setting its first value, runs the one-time migrations of stored
// layout and theme numbers, builds the calendar sets from the older keys when
// there are none, resets the per-launch keys and commits the settings.
void setupDefaultSettings();

// The locale's pattern for a clock template ("eee d MMM  HH:mm"), its "d" first replaced by the
// locale's day pattern, commas removed; "hh:mm" when the locale gives none.
QString localizedClockFormat(const QString& clockTemplate);

// The seven colours of the colour chooser's custom row, archived, as a fresh installation has them.
QVariantList defaultCustomColors();
