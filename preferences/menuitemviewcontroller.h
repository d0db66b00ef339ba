#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include "preferences/preferencepane.h"

// The "MenuItem" pane: what the status item shows (day icon, clock or both), the icon's
// style, the clock's font, baseline and format, and its flashing separators. A change
// redraws the status item at once and commits the settings; the popover is not reloaded.
class MenuItemViewController : public PreferencePane {
  Q_OBJECT

 public:
  // The preset clock templates, in the order of the format popup; empty ones are separators.
  static const QStringList kClockTemplates;
  // The page of the date format patterns, opened by the help button.
  static constexpr const char* kFormatHelp =
      "https://www.unicode.org/reports/tr35/tr35-31/tr35-dates.html#Date_Format_Patterns";

  explicit MenuItemViewController(QWidget* parent = nullptr);
  static void registerInterface();

  QComboBox* displayType;
  QCheckBox* iconBlackWhite;
  QCheckBox* iconBigger;
  QCheckBox* iconBold;
  QComboBox* fontType;
  QSpinBox* fontBaseline;
  QComboBox* formatType;
  QLineEdit* formatFree;
  QPushButton* formatApply;
  QPushButton* formatHelp;
  QCheckBox* flashingSeparator;
  QLabel* iconPreview;   // the day icon as the status item draws it
  QLabel* clockPreview;  // the clock text in its font
  // The presets' patterns in the current locale, by the format popup's index.
  QStringList clockFormats;

  void OnCheckbox(QCheckBox* sender);
  void OnPopUpButton(QComboBox* sender);
  void OnStepper();
  void OnHelpFormat();
  void OnApplyFormat();
  void updateControls(qint64 displayType);

 private:
  void fillFormats();
  void redrawStatusItem();
  void updatePreview();
};
