#pragma once

#include "views/week-grid/timegriddelegate.h"

// The week grid's delegates: the popover controller, and the week page controller that holds
// the clipboard of its three pages.
class WeekGridViewDelegate : public TimeGridViewDelegate {};
class WeekGridViewDelegate2 : public TimeGridViewDelegate2 {};
