/*
 * Shows the look-related settings as a form and writes each change back as soon as the user makes
 * it. The constructor fills the widgets from the settings first and connects them afterwards, so
 * loading stores nothing. One stepper serves five text sizes: the popup beside it picks the
 * settings key, loadStepper() reads that key and OnStepper() writes it. Checkbox and popup changes
 * also ask for a reload.
 */
#include "preferences/appearanceviewcontroller.h"

#include <QHBoxLayout>

#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "resources/interfaceregistry.h"

using foundation::tr;

namespace {

// Indexed by the row of fontSizeView, so the order must match the titles given to that popup: row
// 1, "Week Agenda", is "fontAgenda".
constexpr const char* kFontKeys[] = {"fontMonth", "fontAgenda", "fontWeek", "fontDay", "fontLists"};

// The empty titles take up rows 3 and 7, so rows and stored theme numbers drift apart;
// themeTable() must change along with this list.
QStringList themeTitles() {
  return {tr("Light"),   tr("Light Red"),   tr("Light Blue"),  "",
          tr("Dark"),    tr("Dark Red"),    tr("Dark Blue"),   "",
          tr("Darkest"), tr("Darkest Red"), tr("Darkest Blue")};
}

}  // namespace

// Pairs a popup row with the stored number, skipping the empty rows: "Dark" is row 4 and stored as
// 3, "Darkest" is row 8 and stored as 6.
const PopupTable& AppearanceViewController::themeTable() {
  static const PopupTable table({{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {8, 6}, {9, 7}, {10, 8}}, 0);
  return table;
}

// A negative number brings its own sign, while a positive one needs the plus added: 3 gives "+3",
// -2 gives "-2".
QString AppearanceViewController::offsetText(qint64 offset) {
  if (offset >= 1) return QStringLiteral("+%1").arg(offset);
  if (offset <= -1) return QString::number(offset);
  return {};
}

AppearanceViewController::AppearanceViewController(QWidget* parent) : PreferencePane(parent) {
  setObjectName("Appearance");
  theme = popup(themeTitles());
  darkSwitch = new QCheckBox(tr("Use another theme when the desktop is dark:"));
  darkTheme = popup(themeTitles());
  animate = new QCheckBox(tr("Animate the popover"));
  fontSizeView = popup({tr("Month"), tr("Week Agenda"), tr("Week"), tr("Day"), tr("Lists")});
  fontSizeLabel = new QLabel;
  fontSizeLabel->setMinimumWidth(28);
  fontSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fontSizeStepper = new Stepper;
  // Needed before loadStepper(), because a spin box starts at 0 to 99 and would turn a stored -3
  // into 0.
  fontSizeStepper->setRange(-5, 10);

  auto* sizes = new QWidget;
  auto* row = new QHBoxLayout(sizes);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(fontSizeView);
  row->addWidget(fontSizeLabel);
  row->addWidget(fontSizeStepper);
  row->addStretch();

  addSection(tr("Theme"));
  form()->addRow(tr("Theme:"), theme);
  form()->addRow("", darkSwitch);
  form()->addRow("", darkTheme);
  form()->addRow("", animate);
  addSection(tr("Text Size"));
  form()->addRow(tr("Text size of:"), sizes);

  themeTable().select(theme, settings().integerForKey("theme"));
  darkSwitch->setChecked(settings().boolForKey("darkSwitch"));
  darkTheme->setEnabled(darkSwitch->isChecked());
  themeTable().select(darkTheme, settings().integerForKey("darkTheme"));
  animate->setChecked(settings().boolForKey("popoverAnimations"));
  // The chosen row decides which key loadStepper() reads, so it is set first.
  fontSizeView->setCurrentIndex(0);
  loadStepper();

  for (QCheckBox* box : {darkSwitch, animate})
    connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckbox(box); });
  for (QComboBox* box : {theme, darkTheme, fontSizeView})
    connect(box, &QComboBox::activated, this, [this, box] { OnPopUpButton(box); });
  // Unlike clicked and activated above, valueChanged also fires when code sets the value, which is
  // why loadStepper() blocks it.
  connect(fontSizeStepper, &QSpinBox::valueChanged, this, [this] { OnStepper(); });
}

void AppearanceViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "Appearance", [](QWidget* parent) { return new AppearanceViewController(parent); });
}

// A combo box with no choice reports row -1, hence the check at both ends before indexing.
const char* AppearanceViewController::fontKey() const {
  const int index = fontSizeView->currentIndex();
  return index >= 0 && index < int(std::size(kFontKeys)) ? kFontKeys[index] : nullptr;
}

void AppearanceViewController::loadStepper() {
  const char* key = fontKey();
  if (!key) return;
  // Unblocked, switching views would run OnStepper() and store the loaded value again. A stored 14
  // is clamped to 10 by the range, and that 10 would then replace it without the user touching the
  // stepper.
  const QSignalBlocker quiet(fontSizeStepper);  // loading is no change of the user's
  fontSizeStepper->setValue(int(settings().integerForKey(key)));
  // With the signal blocked OnStepper() does not run, so the label is set here, from the clamped
  // value the stepper really holds.
  fontSizeLabel->setText(offsetText(fontSizeStepper->value()));
}

void AppearanceViewController::OnCheckbox(QCheckBox* sender) {
  if (sender == darkSwitch) {
    settings().set(darkSwitch->isChecked(), "darkSwitch");
    // The second theme can be chosen only while the switch is on; its stored value stays as it
    // was.
    darkTheme->setEnabled(darkSwitch->isChecked());
  } else if (sender == animate) {
    settings().set(animate->isChecked(), "popoverAnimations");
  }
  setForceReload();
}

// Theme popups store the number from themeTable(), not the row. Picking another view stores
// nothing and only loads that view's size.
void AppearanceViewController::OnPopUpButton(QComboBox* sender) {
  if (sender == theme)
    settings().set(themeTable().valueAt(theme->currentIndex()), "theme");
  else if (sender == darkTheme)
    settings().set(themeTable().valueAt(darkTheme->currentIndex()), "darkTheme");
  else if (sender == fontSizeView)
    loadStepper();
  setForceReload();
}

void AppearanceViewController::OnStepper() {
  // The views read their sizes when they lay out; no reload is needed.
  if (const char* key = fontKey()) settings().set(qint64(fontSizeStepper->value()), key);
  // The label follows the stepper even when no view is chosen and nothing was stored.
  fontSizeLabel->setText(offsetText(fontSizeStepper->value()));
}
