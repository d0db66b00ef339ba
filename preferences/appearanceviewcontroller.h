#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "preferences/preferencepane.h"

// The "Appearance" pane: the theme, a second theme for a dark desktop, the popover's
// animations and the text-size offset of each kind of view.
class AppearanceViewController : public PreferencePane {
  Q_OBJECT

 public:
  explicit AppearanceViewController(QWidget* parent = nullptr);
  static void registerInterface();

  static const PopupTable& themeTable();
  // "+1", "-1", and nothing for 0.
  static QString offsetText(qint64 offset);

  QComboBox* theme;
  QCheckBox* darkSwitch;
  QComboBox* darkTheme;
  QCheckBox* animate;
  QComboBox* fontSizeView;
  QLabel* fontSizeLabel;
  Stepper* fontSizeStepper;

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);
  void OnStepper();

 private:
  // The size key of the chosen view; nullptr when none is chosen.
  const char* fontKey() const;
  void loadStepper();
};
