/*
 * Checks how a key sequence is turned into an X11 key with modifiers and into a portal trigger
 * string, and that binding fails quietly when neither way is available.
 */
#include "platform/hotkey/globalhotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

TEST(GlobalHotkey, keySequencesBecomeX11KeysAndPortalTriggers) {
  struct Case {
    const char* sequence;
    std::optional<hotkey::X11Key> x11;
    const char* trigger;
  };
  // Letters map to the lower-case key even with Shift, which appears only as a modifier. A
  // sequence of two strokes cannot be one hotkey, so it gives no X11 key and an empty trigger.
  const Case cases[] = {
      {"Ctrl+Shift+K", hotkey::X11Key{'k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT}, "CTRL+SHIFT+k"},
      {"Alt+Space", hotkey::X11Key{0x20, XCB_MOD_MASK_1}, "ALT+space"},
      {"Meta+F12", hotkey::X11Key{0xffc9, XCB_MOD_MASK_4}, "LOGO+F12"},
      {"Ctrl+7", hotkey::X11Key{'7', XCB_MOD_MASK_CONTROL}, "CTRL+7"},
      {"Ctrl+Left", hotkey::X11Key{0xff51, XCB_MOD_MASK_CONTROL}, "CTRL+Left"},
      {"Ctrl+K, Ctrl+L", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const QKeySequence sequence = QKeySequence::fromString(c.sequence, QKeySequence::PortableText);
    EXPECT_EQ(hotkey::x11Key(sequence), c.x11) << c.sequence;
    EXPECT_EQ(hotkey::portalTrigger(sequence), c.trigger) << c.sequence;
  }
}

TEST(GlobalHotkey, withoutPortalAndWithoutX11NothingIsBound) {
  // A connection name that was never opened gives a disconnected QDBusConnection, so no portal can
  // be reached.
  hotkey::GlobalHotkey key{QDBusConnection(QStringLiteral("none"))};
  key.bind(QKeySequence("Ctrl+Shift+K"));
  EXPECT_EQ(key.binding(), hotkey::GlobalHotkey::Binding::None);
  key.bind(QKeySequence());
  EXPECT_EQ(key.binding(), hotkey::GlobalHotkey::Binding::None);
}

}  // namespace
