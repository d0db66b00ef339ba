/*
 * Checks that raw values convert to a ViewType only from 0 to 18, and that layoutKind() maps a
 * portrait layout to its landscape counterpart while landscape_Year and none map to themselves.
 */
#include "model/viewtype.h"

#include <gtest/gtest.h>

TEST(ViewType, rawValuesOutsideZeroToEighteenNameNoCase) {
  EXPECT_EQ(viewTypeFromRawValue(18), ViewType::userDefaults);
  EXPECT_EQ(viewTypeFromRawValue(0), ViewType::portrait_Month);
  EXPECT_FALSE(viewTypeFromRawValue(19));
  EXPECT_FALSE(viewTypeFromRawValue(-1));
}

TEST(ViewType, bothOrientationsOfALayoutShareTheirKind) {
  EXPECT_EQ(layoutKind(ViewType::portrait_WeekDay), ViewType::landscape_WeekDay);
  EXPECT_EQ(layoutKind(ViewType::landscape_Year), ViewType::landscape_Year);
  EXPECT_EQ(layoutKind(ViewType::none), ViewType::none);
  EXPECT_TRUE(isShownLayout(ViewType::landscape_Year));
  EXPECT_FALSE(isShownLayout(ViewType::search));
}
