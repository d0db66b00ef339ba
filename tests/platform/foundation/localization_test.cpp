/*
 * Checks that tr() answers from the table last given to setTranslations() and returns the key
 * itself on a miss, with %d left unfilled.
 */
#include "platform/foundation/localization.h"

#include <gtest/gtest.h>

TEST(Localization, answersFromTheTableAndFallsBackToTheEnglishKey) {
  EXPECT_EQ(foundation::tr("Today"), "Today");
  EXPECT_EQ(foundation::tr(QString("Grüße %d")), "Grüße %d");

  foundation::setTranslations({{"Today", "Heute"}, {"1 hour, %d minutes", "1 Stunde, %d Minuten"}});
  EXPECT_EQ(foundation::tr("Today"), "Heute");
  EXPECT_EQ(foundation::tr(QString("1 hour, %d minutes")), "1 Stunde, %d Minuten");
  EXPECT_EQ(foundation::tr("Tomorrow"), "Tomorrow");

  // Replaces the whole table, so "Heute" does not linger.
  foundation::setTranslations({});
  EXPECT_EQ(foundation::tr("Today"), "Today");
}
