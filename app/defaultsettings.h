#pragma once

// The stored name that stands for the desktop's own notification sound in
// "eventSound" and "reminderSound"; any other name is a sound file of ours.
inline constexpr const char* kDefaultSoundName = "DefaultSoundName";

// Runs at every launch on the main thread, before the calendar sets load: gives
// every missing setting its first value, runs the one-time migrations of stored
// layout and theme numbers, builds the calendar sets from the older keys when
// there are none, resets the per-launch keys and commits the settings.
void setupDefaultSettings();
