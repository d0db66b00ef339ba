#pragma once

// The popover's layouts, by their stored raw values: eight portrait layouts (0–7), the same
// eight in landscape (8–15), then three values that name no layout of their own.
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

inline int rawValue(ViewType type) { return static_cast<int>(type); }
