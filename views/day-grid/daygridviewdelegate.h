#pragma once

#include "views/week-grid/timegriddelegate.h"

// The day grid's delegates: the popover controller, and the day page controller that holds
// the clipboard of its three pages (apart from the week pages' clipboard).
class DayGridViewDelegate : public TimeGridViewDelegate {};
class DayGridViewDelegate2 : public TimeGridViewDelegate2 {};
