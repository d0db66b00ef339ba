#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "preferences/preferencepane.h"

class PreferencesDelegate;
class QAudioOutput;
class QMediaPlayer;
namespace hotkey {
class GlobalHotkey;
}

// The "General" pane: the global hot key, start at login, opening and closing of the
// popover, the start layout, the map service, what a day in the year layout opens, the
// alarm notifications with their sounds, and the reset of the custom colours.
class GeneralViewController : public PreferencePane {
  Q_OBJECT

 public:
  // `hotkey`: the binder the hot key is bound through; nullptr: the program's own.
  explicit GeneralViewController(QWidget* parent = nullptr, hotkey::GlobalHotkey* hotkey = nullptr);
  ~GeneralViewController() override;
  static void registerInterface();

  PreferencesDelegate* delegatePreferences = nullptr;  // not owned

  QKeySequenceEdit* shortcutView;
  QLabel* shortcutNote;  // says when this desktop cannot bind the hot key
  QCheckBox* startWithLogin;
  QCheckBox* autoOpen;
  QComboBox* autoOpenDelay;
  QCheckBox* jumpToToday;
  QComboBox* initView;
  QComboBox* usedMap;
  QComboBox* yearToView;
  QComboBox* notificationOptions;
  QComboBox* notificationEventSound;
  QComboBox* notificationReminderSound;
  QPushButton* locationSettings;
  QPushButton* resetColors;
  QStringList sounds;  // of the desktop's sound theme

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);
  void OnOpenLocationSettings();
  // Asks first, in a sheet; the answer resets the colours.
  void OnResetColors();
  void resetColorsAnswered(bool reset);

  static const PopupTable& autoOpenDelayTable();
  static const PopupTable& startViewTable();

 private:
  void fill();
  void storeShortcut();
  void showBinding();
  void chooseSound(QComboBox* popup, const char* key);

  hotkey::GlobalHotkey* hotkey_;
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> output_;
};
