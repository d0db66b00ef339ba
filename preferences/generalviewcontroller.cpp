/*
 * Shows the general settings as a form and applies each change at once. The constructor builds the
 * controls, calls fill() to show the stored state, then connects the signals to handlers that tell
 * the controls apart by sender. Most values go to settings(), followed by setForceReload(), but
 * start at login goes to LoginItem, and the shortcut to the standard user defaults and the hot key
 * binder. Binding may be answered late, so showBinding() runs again when the binder reports a
 * change. Choosing a theme sound also previews it with a player the pane keeps.
 */
#include "preferences/generalviewcontroller.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "app/appdelegate.h"
#include "app/defaultsettings.h"
#include "app/loginitem.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "platform/hotkey/globalhotkey.h"
#include "preferences/logging.h"
#include "preferences/preferenceswindow.h"
#include "resources/interfaceregistry.h"
#include "resources/resourcefiles.h"

using foundation::tr;

namespace {

// Read and written in UserDefaults::standard() as portable text, which does not depend on the
// user's language. An absent key means no shortcut.
constexpr auto kHotkeyKey = "customHotkey";
// The desktop's settings program, on its location page.
constexpr auto kLocationSettings = "gnome-control-center";

QCheckBox* checkbox(const QString& title) { return new QCheckBox(title); }

}  // namespace

// Seconds until closing, by popup row: row 2 stores 30. "Keep open" is row 3 and stores 0, so 0
// stands for staying open, not for closing at once.
const PopupTable& GeneralViewController::autoOpenDelayTable() {
  static const PopupTable table({{0, 5}, {1, 10}, {2, 30}, {3, 0}}, 0);
  return table;
}

// Pairs of popup row and stored layout number, which follow different orders: row 2, "Year",
// stores 7 and row 3, "Month", stores 0. "Last Used" is -1, outside the layouts' own 0 to 7. The
// empty title is row 1 and has no pair. Moving a title in initView means changing its pair here.
const PopupTable& GeneralViewController::startViewTable() {
  static const PopupTable table({{0, -1}, {2, 7}, {3, 0}, {4, 1}, {5, 4}, {6, 3}, {7, 2}, {8, 6}, {9, 5}}, 7);
  return table;
}

// Without a binder argument the program's own is used, and without an AppDelegate there is none.
// hotkey_ may therefore be null: the shortcut is still stored, and showBinding() then reports it
// as not bound.
GeneralViewController::GeneralViewController(QWidget* parent, hotkey::GlobalHotkey* hotkey)
    : PreferencePane(parent),
      hotkey_(hotkey ? hotkey : (AppDelegate::shared() ? AppDelegate::shared()->hotkey() : nullptr)) {
  setObjectName("General");
  shortcutView = new QKeySequenceEdit;
  shortcutView->setClearButtonEnabled(true);
  shortcutView->setMinimumWidth(180);
  shortcutNote = new QLabel;
  shortcutNote->setWordWrap(true);
  shortcutNote->setMaximumWidth(300);
  shortcutNote->setVisible(false);
  QFont small = shortcutNote->font();
  small.setPixelSize(11);
  shortcutNote->setFont(small);
  startWithLogin = checkbox(tr("Start at login"));
  autoOpen = checkbox(tr("Open at launch and after wake"));
  autoOpenDelay = popup({tr("Close after 5 seconds"), tr("Close after 10 seconds"),
                         tr("Close after 30 seconds"), tr("Keep open")});
  jumpToToday = checkbox(tr("Go back to today when opened"));
  initView = popup({tr("Last Used"), "", tr("Year"), tr("Month"), tr("Month and List"), tr("Week Agenda"),
                    tr("Week"), tr("Week and List"), tr("Day"), tr("List")});
  usedMap = popup({tr("Map Application"), tr("Google Maps"), tr("HERE WeGo")});
  yearToView = popup(
      {tr("Month"), tr("Month and List"), tr("Week Agenda"), tr("Week"), tr("Week and List"), tr("Day")});
  notificationOptions =
      popup({tr("None"), "", tr("Events and Reminders"), tr("Events Only"), tr("Reminders Only")});
  // Row 0 is fixed here; fill() appends the theme's sounds below it, and chooseSound() relies on
  // that order.
  notificationEventSound = popup({tr("Default Sound")});
  notificationReminderSound = popup({tr("Default Sound")});
  locationSettings = new QPushButton(tr("Location Settings…"));
  resetColors = new QPushButton(tr("Reset Custom Colors…"));

  auto* shortcut = new QWidget;
  auto* shortcutColumn = new QVBoxLayout(shortcut);
  shortcutColumn->setContentsMargins(0, 0, 0, 0);
  shortcutColumn->addWidget(shortcutView);
  shortcutColumn->addWidget(shortcutNote);

  addSection(tr("Start"));
  form()->addRow(tr("Global shortcut:"), shortcut);
  form()->addRow("", startWithLogin);
  form()->addRow("", autoOpen);
  form()->addRow("", autoOpenDelay);
  form()->addRow("", jumpToToday);
  form()->addRow(tr("Open with:"), initView);
  addSection(tr("Layouts and Maps"));
  form()->addRow(tr("A day in the year opens:"), yearToView);
  form()->addRow(tr("Open places in:"), usedMap);
  form()->addRow("", locationSettings);
  addSection(tr("Notifications"));
  form()->addRow(tr("Alarms of:"), notificationOptions);
  form()->addRow(tr("Event sound:"), notificationEventSound);
  form()->addRow(tr("Reminder sound:"), notificationReminderSound);
  addSection(tr("Colors"));
  form()->addRow("", resetColors);

  // Comes before the connections, so that showing the stored shortcut does not run the
  // keySequenceChanged handler.
  fill();

  for (QCheckBox* box : {startWithLogin, autoOpen, jumpToToday})
    connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckbox(box); });
  for (QComboBox* box : {autoOpenDelay, initView, usedMap, yearToView, notificationOptions,
                         notificationEventSound, notificationReminderSound})
    connect(box, &QComboBox::activated, this, [this, box] { OnPopUpButton(box); });
  connect(locationSettings, &QPushButton::clicked, this, [this] { OnOpenLocationSettings(); });
  connect(resetColors, &QPushButton::clicked, this, [this] { OnResetColors(); });
  // Ctrl+K followed by Ctrl+L arrives as two combinations and is cut to Ctrl+L. That
  // setKeySequence() call emits this signal again, now with one combination, which passes through.
  // Nothing is stored for it here; editingFinished does that.
  connect(shortcutView, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& sequence) {
    // One combination is the hot key; a second typed before the recorder settles replaces it.
    if (sequence.count() > 1)
      return shortcutView->setKeySequence(QKeySequence(sequence[sequence.count() - 1]));
    if (sequence.isEmpty()) storeShortcut();  // the clear button
  });
  connect(shortcutView, &QKeySequenceEdit::editingFinished, this, [this] { storeShortcut(); });
  if (hotkey_) connect(hotkey_, &hotkey::GlobalHotkey::bindingChanged, this, [this] { showBinding(); });
}

// Defined here, where QMediaPlayer and QAudioOutput are complete types. The header only declares
// them, and the unique_ptr members need the full types to delete their objects.
GeneralViewController::~GeneralViewController() = default;

void GeneralViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "General", [](QWidget* parent) { return new GeneralViewController(parent); });
}

// Shows the stored state in the controls. To be called once per pane: the sounds are appended to
// the popups, so a second call would list them twice.
void GeneralViewController::fill() {
  const QString stored = foundation::UserDefaults::standard().stringForKey(kHotkeyKey).value_or(QString());
  shortcutView->setKeySequence(QKeySequence::fromString(stored, QKeySequence::PortableText));
  showBinding();
  startWithLogin->setChecked(LoginItem::shared().startAtLogin());
  autoOpen->setChecked(settings().boolForKey("autoOpen"));
  autoOpenDelay->setEnabled(autoOpen->isChecked());
  autoOpenDelayTable().select(autoOpenDelay, settings().integerForKey("autoOpenDelay"));
  jumpToToday->setChecked(settings().boolForKey("jumpToToday"));
  startViewTable().select(initView, settings().integerForKey("startView"));
  selectIndex(usedMap, settings().integerForKey("openMapIn"));
  selectIndex(yearToView, settings().integerForKey("yearToView"));
  selectIndex(notificationOptions, settings().integerForKey("notifications"));

  sounds = resources::themeSounds();
  // Said once: the pane is shown again and again.
  static bool told = false;
  if (sounds.isEmpty() && !std::exchange(told, true))
    qCWarning(lcPreferences)
        << "No sound theme is installed (sound-theme-freedesktop): only the default sound";
  for (QComboBox* popup : {notificationEventSound, notificationReminderSound}) popup->addItems(sounds);
  const auto showSound = [](QComboBox* popup, const std::optional<QString>& name) {
    // No stored name leaves the popup blank. So does a name the installed theme lacks, since
    // findText() gives -1 for it; the stored name itself is left alone.
    if (!name) return popup->setCurrentIndex(-1);
    if (*name == kDefaultSoundName) return popup->setCurrentIndex(0);
    popup->setCurrentIndex(popup->findText(*name));
  };
  showSound(notificationEventSound, settings().stringForKey("eventSound"));
  showSound(notificationReminderSound, settings().stringForKey("reminderSound"));
  // Where this program is not in the PATH, the button would have nothing to start.
  locationSettings->setEnabled(!QStandardPaths::findExecutable(kLocationSettings).isEmpty());
}

// Saves the recorder's shortcut and hands it to the binder. An empty one removes the key instead
// of storing empty text, and is still passed to bind(). The note is refreshed at once and again
// after 1.5 seconds; the timer's context drops that second call if the pane is gone by then.
void GeneralViewController::storeShortcut() {
  const QKeySequence sequence = shortcutView->keySequence();
  foundation::UserDefaults& standard = foundation::UserDefaults::standard();
  if (sequence.isEmpty())
    standard.removeObject(kHotkeyKey);
  else
    standard.set(sequence.toString(QKeySequence::PortableText), kHotkeyKey);
  standard.synchronize();
  if (hotkey_) hotkey_->bind(sequence);
  showBinding();
  // The portal answers later; until then the old state stands.
  QTimer::singleShot(1500, this, [this] { showBinding(); });
}

// The note shows only when a shortcut is set and there is no binder or its binding is None. With
// an empty recorder nothing is waiting to be bound, so it stays hidden.
void GeneralViewController::showBinding() {
  const bool unbound = !shortcutView->keySequence().isEmpty() &&
                       (!hotkey_ || hotkey_->binding() == hotkey::GlobalHotkey::Binding::None);
  shortcutNote->setText(
      tr("This desktop does not let the shortcut be bound: it offers no global shortcut "
         "portal and is no X11 session."));
  shortcutNote->setVisible(unbound);
}

// Start at login is kept by LoginItem, not in settings(), so its branch returns before
// setForceReload(). The other two boxes are stored under their keys.
void GeneralViewController::OnCheckbox(QCheckBox* sender) {
  if (sender == startWithLogin) {
    const bool wanted = startWithLogin->isChecked();
    const auto result = LoginItem::shared().setStartAtLogin(wanted);
    // The box shows what is so, not what was asked.
    startWithLogin->setChecked(LoginItem::shared().startAtLogin());
    if (!result) {
      auto* alert =
          new QMessageBox(QMessageBox::Warning, tr("Start at Login"),
                          wanted ? tr("Quenby cannot start at login") : tr("Quenby still starts at login"),
                          QMessageBox::Ok, this);
      alert->setInformativeText(result.error());
      alert->setObjectName("startAtLoginAlert");
      alert->setAttribute(Qt::WA_DeleteOnClose);
      alert->setWindowModality(Qt::WindowModal);
      // open() returns at once, so the alert has to outlive this method; WA_DeleteOnClose frees it
      // when it is dismissed.
      alert->open();
    }
    return;
  }
  if (sender == autoOpen) {
    autoOpenDelay->setEnabled(autoOpen->isChecked());
    settings().set(autoOpen->isChecked(), "autoOpen");
  } else if (sender == jumpToToday) {
    settings().set(jumpToToday->isChecked(), "jumpToToday");
  } else {
    return;
  }
  setForceReload();
}

void GeneralViewController::OnPopUpButton(QComboBox* sender) {
  const int index = sender->currentIndex();
  if (sender == autoOpenDelay) {
    settings().set(autoOpenDelayTable().valueAt(index), "autoOpenDelay");
  } else if (sender == initView) {
    settings().set(startViewTable().valueAt(index), "startView");
  } else if (sender == usedMap) {
    // The row itself is stored here and for yearToView, so the order of those titles is part of
    // the stored format.
    settings().set(qint64(index), "openMapIn");
  } else if (sender == yearToView) {
    settings().set(qint64(index), "yearToView");
  } else if (sender == notificationOptions) {
    // The empty title counts as row 1, so the stored values are 0, 2, 3 and 4: "Events Only" is 3.
    settings().set(qint64(index), "notifications");
    if (delegatePreferences) delegatePreferences->refresh(false, false);
  } else if (sender == notificationEventSound) {
    chooseSound(sender, "eventSound");
  } else if (sender == notificationReminderSound) {
    chooseSound(sender, "reminderSound");
  }
  setForceReload();
}

// Row 0 is stored as kDefaultSoundName, because its title is translated and would not match after
// a change of language. A theme sound is stored by its name. If no file is found for it, or the
// player reports an error straight away, the setting keeps its old value.
void GeneralViewController::chooseSound(QComboBox* popup, const char* key) {
  if (popup->currentIndex() == 0) {
    settings().set(QString(kDefaultSoundName), key);
    return;
  }
  const QString name = popup->currentText();
  const QString path = sounds.contains(name) ? resources::themeSoundPath(name) : QString();
  if (path.isEmpty()) return;
  const QUrl url = QUrl::fromLocalFile(path);
  // The notification server plays the sound by its name; without a device here there is only
  // no preview (and Qt's media backend may not even start: it crashed on a machine without one).
  if (QMediaDevices::audioOutputs().isEmpty()) {
    qCWarning(lcPreferences) << "No audio output to preview the sound" << name;
    settings().set(name, key);
    return;
  }
  // Built in locals first: if the player reports an error, the previous player and the stored name
  // stay untouched.
  auto player = std::make_unique<QMediaPlayer>();
  auto output = std::make_unique<QAudioOutput>();
  player->setAudioOutput(output.get());
  player->setSource(url);
  if (player->error() != QMediaPlayer::NoError) {
    qCWarning(lcPreferences) << "Cannot play the sound" << name << player->errorString();
    return;
  }
  // play() returns before the sound ends, so the members keep both objects alive. Replacing
  // player_ first destroys the old player while its output still exists.
  player_ = std::move(player);
  output_ = std::move(output);
  player_->play();
  settings().set(name, key);
}

void GeneralViewController::OnOpenLocationSettings() {
  // Where the desktop lets the user grant location access.
  QProcess::startDetached(kLocationSettings, {"location"});
}

void GeneralViewController::OnResetColors() {
  auto* alert = new QMessageBox(QMessageBox::Information, tr("Quenby"), tr("Custom Colors"),
                                QMessageBox::NoButton, this);
  alert->setInformativeText(tr("Reset Colors?"));
  alert->setObjectName("resetColorsAlert");
  alert->setIconPixmap(QIcon::fromTheme("quenby").pixmap(64));
  QPushButton* reset = alert->addButton(tr("Reset"), QMessageBox::AcceptRole);
  alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  // The answer is judged by the button's pointer, not by its translated text; Cancel gives false,
  // which leaves the colours as they are.
  connect(alert, &QMessageBox::buttonClicked, this,
          [this, reset](QAbstractButton* button) { resetColorsAnswered(button == reset); });
  alert->open();
}

void GeneralViewController::resetColorsAnswered(bool reset) {
  // No "forceReload": the colour chooser reads the colours each time it opens.
  if (reset) settings().set(defaultCustomColors(), "customColors");
}
