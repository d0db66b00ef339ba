// Names on one line, and menu entries that show what they hold.
#include "platform/ui/plaintext.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainText, controlAndDirectionCharactersOfANameBecomeSpaces) {
  struct Case {
    const char* name;
    QString in, out;
  };
  // Each replaced character gives one space, with none dropped or merged. The first input is split
  // because a hex escape takes in the hex digits after it, and "\x7fc" would be one escape.
  const Case cases[] = {
      {"tab, delete and C1",
       "a\tb\x7f"
       "c\u0085d\u009be",
       "a b c d e"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
      {"embeddings, overrides, isolates", "\u202Aa\u202Bb\u202Dc\u2067d\u2068e", " a b c d e"},
      {"marks and joiners stay", "a\u200Eb\u200Dc", "a\u200Eb\u200Dc"},
      {"astral characters stay", "a\U0001F600b", "a\U0001F600b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::oneLine(c.in), c.out) << c.name;
}

// A single & in a Qt menu marks the shortcut letter, so a literal one is doubled.
TEST(PlainText, aMenuEntryShowsItsAmpersands) {
  EXPECT_EQ(ui::menuText("Fish & Chips\nto go"), "Fish && Chips to go");
}

}  // namespace
