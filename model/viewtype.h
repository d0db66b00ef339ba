#pragma once

#include <QtGlobal>
#include <optional>

// The layout of the popover. The raw values are stored in the settings ("startView",
// "viewMode", "viewModeLandscape") and never change. The two orientations of one layout
// differ by exactly 8.
enum class ViewType : int {
  portrait_Month = 0,
  portrait_MonthList = 1,
  portrait_WeekList = 2,
  portrait_WeekWeek = 3,
  portrait_WeekAgenda = 4,
  portrait_List = 5,
  portrait_WeekDay = 6,
  portrait_Year = 7,
  landscape_Month = 8,
  landscape_MonthList = 9,
  landscape_WeekList = 10,
  landscape_WeekWeek = 11,
  landscape_WeekAgenda = 12,
  landscape_List = 13,
  landscape_WeekDay = 14,
  landscape_Year = 15,
  search = 16,
  none = 17,
  userDefaults = 18,  // the layout last stored for the current orientation
};

// The case of a raw value 0–18; nothing for every other value, negatives included.
constexpr std::optional<ViewType> viewTypeFromRawValue(qint64 raw) {
  if (raw < 0 || raw > 18) return std::nullopt;
  return static_cast<ViewType>(raw);
}
constexpr int rawValue(ViewType type) { return static_cast<int>(type); }

// Both orientations alike: the landscape twin (raw value with 8 added below 8); the three
// cases that name no layout are returned unchanged.
constexpr ViewType layoutKind(ViewType type) {
  const int raw = rawValue(type);
  return raw < 8 ? static_cast<ViewType>(raw | 8) : type;
}
// One of the sixteen layouts a container shows (0–15).
constexpr bool isShownLayout(ViewType type) { return rawValue(type) >= 0 && rawValue(type) <= 15; }
