/*
 * Checks the general pane against the things it changes: the settings, the autostart entry on
 * disk, the hot key binder and the delegate that reloads the popover. A test acts on one pane and
 * often builds another to see the stored state read back. The force-reload flag is cleared before
 * an action and examined after it, since some controls must set it and others must leave it alone.
 * Panes that put up an alert are children of a shown window, and the test answers or inspects the
 * alert by finding it under the pane.
 */
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/loginitem.h"
#include "platform/foundation/colorarchive.h"
#include "platform/hotkey/globalhotkey.h"
#include "preferences/generalviewcontroller.h"
#include "preferences/preferenceswindow.h"
#include "resources/resourcefiles.h"
#include "tests/preferences/panefixture.h"

namespace {

// Counts the refreshes and ignores their arguments, so a test can tell how often the pane asked
// for one.
class RecordingDelegate : public PreferencesDelegate {
 public:
  int refreshes = 0;
  void refresh(bool, bool) override { ++refreshes; }
};

// Finds a button by its exact text. A missing title is recorded as a failure and the first button
// is returned, so that the caller can still click something; the box must therefore have at least
// one button.
QAbstractButton* button(QMessageBox* box, const QString& title) {
  for (QAbstractButton* button : box->buttons())
    if (button->text() == title) return button;
  ADD_FAILURE() << "no button " << title.toStdString();
  return box->buttons().first();
}

class GeneralPaneTest : public testsupport::PaneTest {
 protected:
  // A binder on no bus and no X11 display: nothing can be bound here.
  hotkey::GlobalHotkey hotkey_{QDBusConnection(QStringLiteral("none"))};
};

TEST_F(GeneralPaneTest, popupsStoreTheValuesOfTheirRowsAndSetForceReload) {
  struct Case {
    QComboBox* GeneralViewController::*popup;
    int index;
    const char* key;
    qint64 stored;
  };
  // The start view rows are not in the order of their values: row 3 stores 0, row 7 stores 2 and
  // row 5 stores 4. Rows 1 and 2 both store 7.
  const Case cases[] = {
      {&GeneralViewController::autoOpenDelay, 0, "autoOpenDelay", 5},
      {&GeneralViewController::autoOpenDelay, 2, "autoOpenDelay", 30},
      {&GeneralViewController::autoOpenDelay, 3, "autoOpenDelay", 0},
      {&GeneralViewController::initView, 0, "startView", -1},
      {&GeneralViewController::initView, 2, "startView", 7},
      {&GeneralViewController::initView, 3, "startView", 0},
      {&GeneralViewController::initView, 5, "startView", 4},
      {&GeneralViewController::initView, 7, "startView", 2},
      {&GeneralViewController::initView, 9, "startView", 5},
      {&GeneralViewController::initView, 1, "startView", 7},
      {&GeneralViewController::usedMap, 2, "openMapIn", 2},
      {&GeneralViewController::yearToView, 4, "yearToView", 4},
      {&GeneralViewController::notificationOptions, 3, "notifications", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " row " << c.index);
    clearForceReload();
    // Built anew for each row, so a choice starts from what the row before it left in the
    // settings.
    GeneralViewController pane(nullptr, &hotkey_);
    choose(pane.*c.popup, c.index);
    EXPECT_EQ(settings().integerForKey(c.key), c.stored);
    EXPECT_TRUE(forceReload());
    // Shown again, the pane selects what is stored (the rows that store nothing of their own aside).
    GeneralViewController again(nullptr, &hotkey_);
    // A stored 7 is shown as row 2, so row 1 cannot be read back as itself. Comparing with a
    // QString compares the text of the key and not the pointers.
    if (!(c.key == QString("startView") && c.index == 1)) {
      EXPECT_EQ((again.*c.popup)->currentIndex(), c.index);
    }
  }
}

TEST_F(GeneralPaneTest, storedValuesInNoRowSelectNothingNew) {
  // Neither 15 nor 12 belongs to a row, so both popups stay at row 0.
  settings().set(qint64(15), "autoOpenDelay");
  settings().set(qint64(12), "startView");
  GeneralViewController pane(nullptr, &hotkey_);
  EXPECT_EQ(pane.autoOpenDelay->currentIndex(), 0) << "as built";
  EXPECT_EQ(pane.initView->currentIndex(), 0);
  // A stored 0 is a value like the others and must select its own row, 3, instead of leaving the
  // popup at row 0 as if nothing were stored.
  settings().set(qint64(0), "autoOpenDelay");
  settings().set(qint64(7), "startView");
  GeneralViewController again(nullptr, &hotkey_);
  EXPECT_EQ(again.autoOpenDelay->currentIndex(), 3);
  EXPECT_EQ(again.initView->currentIndex(), 2);
}

TEST_F(GeneralPaneTest, checkboxesStoreTheirKeysAndAutoOpenEnablesItsDelay) {
  // Stored before the pane is built, because the pane works out from it whether the delay starts
  // enabled.
  settings().set(false, "autoOpen");
  GeneralViewController pane(nullptr, &hotkey_);
  EXPECT_FALSE(pane.autoOpenDelay->isEnabled());
  click(pane.autoOpen);
  EXPECT_TRUE(settings().boolForKey("autoOpen"));
  EXPECT_TRUE(pane.autoOpenDelay->isEnabled());
  EXPECT_TRUE(forceReload());
  clearForceReload();
  click(pane.autoOpen);
  EXPECT_FALSE(pane.autoOpenDelay->isEnabled());
  // The pane above disabled its delay in answer to a click; this one has to do so from the stored
  // value while it is being built.
  EXPECT_FALSE(GeneralViewController(nullptr, &hotkey_).autoOpenDelay->isEnabled())
      << "also when shown again";
  EXPECT_TRUE(forceReload());

  clearForceReload();
  const bool jump = settings().boolForKey("jumpToToday");
  click(pane.jumpToToday);
  EXPECT_EQ(settings().boolForKey("jumpToToday"), !jump);
  EXPECT_TRUE(forceReload());
}

TEST_F(GeneralPaneTest, theNotificationsPopupReloadsThePopoverAtOnce) {
  // Declared before the pane, so it outlives the pane that will point to it.
  RecordingDelegate delegate;
  GeneralViewController pane(nullptr, &hotkey_);
  // No delegate is attached yet, and the choice must go through without one.
  choose(pane.notificationOptions, 2);
  EXPECT_EQ(delegate.refreshes, 0);
  pane.delegatePreferences = &delegate;
  choose(pane.notificationOptions, 4);
  EXPECT_EQ(delegate.refreshes, 1);
  EXPECT_EQ(settings().integerForKey("notifications"), 4);
  choose(pane.usedMap, 1);
  EXPECT_EQ(delegate.refreshes, 1) << "only the notifications ask for it";
}

TEST_F(GeneralPaneTest, startAtLoginWritesAndRemovesTheAutostartEntryAndNoSetting) {
  const QString entry = xdg_.configHome() + "/autostart/quenby-mini.desktop";
  GeneralViewController pane(nullptr, &hotkey_);
  EXPECT_FALSE(pane.startWithLogin->isChecked());
  // Taken after the pane is built, so that the comparison at the end covers the two clicks alone.
  const QStringList keys = settings().keys();
  click(pane.startWithLogin);
  EXPECT_TRUE(QFile::exists(entry));
  EXPECT_TRUE(pane.startWithLogin->isChecked());
  // With no setting to read, a new pane learns the state from the autostart entry itself.
  EXPECT_TRUE(GeneralViewController(nullptr, &hotkey_).startWithLogin->isChecked());
  click(pane.startWithLogin);
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_FALSE(pane.startWithLogin->isChecked());
  EXPECT_FALSE(forceReload());
  EXPECT_EQ(settings().keys(), keys);
}

TEST_F(GeneralPaneTest, aRefusedStartAtLoginIsShownAndTheBoxShowsTheRealState) {
  // A file where the autostart folder should be: the entry cannot be written, also as root.
  QFile blocker(xdg_.configHome() + "/autostart");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QWidget window;
  // The window owns the pane and deletes it at the end of the test.
  auto* pane = new GeneralViewController(&window, &hotkey_);
  window.show();
  click(pane->startWithLogin);
  // The click has already ticked the box when the entry turns out to be unwritable, so the pane
  // has to take the tick away again.
  EXPECT_FALSE(pane->startWithLogin->isChecked()) << "put back";
  EXPECT_FALSE(LoginItem::shared().startAtLogin());
  // The click has returned while the alert is still up, which is what lets the test look for it
  // here.
  auto* alert = pane->findChild<QMessageBox*>("startAtLoginAlert");
  ASSERT_TRUE(alert) << "the refusal is shown";
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->text(), "Quenby cannot start at login");
  EXPECT_FALSE(alert->informativeText().isEmpty()) << "and why";
}

TEST_F(GeneralPaneTest, theHotKeyIsRecordedStoredAndBoundAndTheNoteSaysItCannotBeBoundHere) {
  GeneralViewController pane(nullptr, &hotkey_);
  pane.show();
  EXPECT_TRUE(pane.shortcutNote->isHidden()) << "no hot key, nothing to say";
  // The spy is set up before the key is pressed. QKeySequenceEdit reports the end of editing only
  // after a short pause without further keys, hence the wait of up to three seconds.
  QSignalSpy finished(pane.shortcutView, &QKeySequenceEdit::editingFinished);
  pane.shortcutView->setFocus();
  QTest::keyClick(pane.shortcutView, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(finished.wait(3000));
  EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("customHotkey"), "Ctrl+Shift+K");
  EXPECT_EQ(QKeySequence::fromString("Ctrl+Shift+K", QKeySequence::PortableText),
            pane.shortcutView->keySequence())
      << "the shell reads it back the same";
  // The hot key is stored even though binding it failed; the two results are independent, and the
  // note tells the user about the second.
  EXPECT_EQ(hotkey_.binding(), hotkey::GlobalHotkey::Binding::None);
  EXPECT_FALSE(pane.shortcutNote->isHidden()) << "neither portal nor X11 here";

  GeneralViewController again(nullptr, &hotkey_);
  EXPECT_EQ(again.shortcutView->keySequence().toString(QKeySequence::PortableText), "Ctrl+Shift+K");
  // Clearing the field removes the key from the settings; it does not leave an empty text behind.
  again.shortcutView->clear();
  EXPECT_FALSE(foundation::UserDefaults::standard().hasKey("customHotkey"));
}

// The sounds are the desktop's sound theme: its files by name, in plain text order, after the
// default sound; the one chosen is played and stored by name.
TEST_F(GeneralPaneTest, soundsAreTheSoundThemesInPlainTextOrderAndTheDefaultIsItemZero) {
  // The theme in the user's data folder alone, whatever the system has installed.
  const QByteArray systemDirs = qgetenv("XDG_DATA_DIRS");
  // Must be set before the sounds are listed, both directly and by the pane, or sounds installed
  // on the system would join the list.
  qputenv("XDG_DATA_DIRS", (xdg_.home() + "/no-system-data").toUtf8());
  const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", systemDirs); });
  const QString theme = xdg_.dataHome() + "/sounds/freedesktop/stereo";
  QDir().mkpath(theme);
  {
    // A tenth of a second of silence, 8 kHz mono 16-bit: enough for the player to open.
    QFile wav(theme + "/complete.wav");
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // Writes the low byte first, as WAV files need: le(8000, 4) gives the bytes 40 1F 00 00 in
    // hexadecimal.
    const auto le = [](quint32 value, int bytes) {
      QByteArray out;
      for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
      return out;
    };
    // 800 samples at 8000 a second last 0.1 seconds and take 1600 bytes. The RIFF size is 36 +
    // 1600 = 1636, as it counts everything after itself: 4 bytes for "WAVE", 24 for the format
    // chunk and 8 for the head of the data chunk.
    const quint32 samples = 800, data = samples * 2;
    wav.write("RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
              le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + QByteArray(int(data), '\0'));
  }
  // These files stay empty, because listing goes by name alone. The hidden file and the one that
  // is no sound must be left out, and the suffixes dropped.
  for (const char* name : {"bell.oga", "Alarm.oga", ".hidden.oga", "notes.txt"}) {
    QFile file(theme + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(resources::themeSounds(), QStringList({"Alarm", "bell", "complete"}));

  settings().set(QString("Somewhere"), "eventSound");
  GeneralViewController pane(nullptr, &hotkey_);
  QStringList offered;
  for (int i = 0; i < pane.notificationReminderSound->count(); ++i)
    offered << pane.notificationReminderSound->itemText(i);
  EXPECT_EQ(offered, QStringList({"Default Sound", "Alarm", "bell", "complete"}));
  // The event popup cannot show "Somewhere" and selects nothing, while the reminder popup, whose
  // setting was not touched, stands at the default sound.
  EXPECT_EQ(pane.notificationEventSound->currentIndex(), -1) << "a sound that is not there selects nothing";
  EXPECT_EQ(pane.notificationReminderSound->currentIndex(), 0);
  // The default sound takes row 0, so row 3 is the third theme sound, "complete", the one file
  // that has content to play.
  choose(pane.notificationEventSound, 3);
  EXPECT_EQ(settings().stringForKey("eventSound"), "complete");
  choose(pane.notificationEventSound, 0);
  // The default is stored under a fixed name, which differs from the title shown in the popup.
  EXPECT_EQ(settings().stringForKey("eventSound"), "DefaultSoundName");
  EXPECT_TRUE(forceReload());
}

TEST_F(GeneralPaneTest, resettingTheColoursAsksFirstAndStoresTheSevenColours) {
  // Starting from a single colour makes the outcomes easy to tell apart: 1 means untouched and 7
  // means reset.
  settings().set(QVariantList{foundation::encodeColor(Qt::black)}, "customColors");
  QWidget window;
  auto* pane = new GeneralViewController(&window, &hotkey_);
  window.show();
  pane->OnResetColors();
  auto* alert = pane->findChild<QMessageBox*>("resetColorsAlert");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->text(), "Custom Colors");
  EXPECT_EQ(alert->informativeText(), "Reset Colors?");
  EXPECT_EQ(settings().arrayForKey("customColors")->size(), 1) << "nothing before the answer";
  button(alert, "Cancel")->click();
  EXPECT_EQ(settings().arrayForKey("customColors")->size(), 1);
  pane->OnResetColors();
  // The cancelled alert may still be a child of the pane under the same name, so the new one is
  // picked by being visible.
  QMessageBox* second = nullptr;
  for (auto* box : pane->findChildren<QMessageBox*>("resetColorsAlert"))
    if (box->isVisible()) second = box;
  ASSERT_TRUE(second);
  button(second, "Reset")->click();
  const auto colors = settings().arrayForKey("customColors");
  ASSERT_EQ(colors->size(), 7);
  EXPECT_EQ(foundation::decodeColor(colors->first().toByteArray())->name(), "#ff2968");
  EXPECT_FALSE(forceReload());
}

}  // namespace
