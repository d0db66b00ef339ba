/*
 * Sets up what the status item shows, how its day icon looks and how its clock is written, with a
 * preview in the pane. The settings are the shared state: a handler stores its value first, and
 * updatePreview() then reads the keys back. Except for the baseline, redrawStatusItem() also asks
 * the program to redraw the real item. clockFormats mirrors the rows of formatType, so a row and
 * its pattern can be found from each other. The constructor fills the controls before it connects
 * them.
 */
#include "preferences/menuitemviewcontroller.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QUrl>

#include "app/appdelegate.h"
#include "app/defaultsettings.h"
#include "app/statusdrawing.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/workspace.h"
#include "resources/interfaceregistry.h"

using foundation::tr;

namespace {

constexpr int kFirstFamily = 3;  // after the two system fonts and a separator

}  // namespace

// Presets in pairs of 12-hour and 24-hour clock, from short to long. An empty string marks a
// separator, which takes a row of its own in fillFormats(), so a position here is also the row in
// formatType: "d MMM  HH:mm" is entry 7 and row 7.
const QStringList MenuItemViewController::kClockTemplates{"hh:mm a",
                                                          "HH:mm",
                                                          "",
                                                          "eee  hh:mm a",
                                                          "eee  HH:mm",
                                                          "",
                                                          "d MMM  hh:mm a",
                                                          "d MMM  HH:mm",
                                                          "",
                                                          "eee d MMM  hh:mm a",
                                                          "eee d MMM  HH:mm",
                                                          "",
                                                          "eee d MMM yyyy  hh:mm a",
                                                          "eee d MMM yyyy  HH:mm"};

MenuItemViewController::MenuItemViewController(QWidget* parent) : PreferencePane(parent) {
  setObjectName("MenuItem");
  displayType = popup({tr("Icon"), tr("Clock"), tr("Icon and Clock")});
  iconBlackWhite = new QCheckBox(tr("Black and white icon"));
  iconBigger = new QCheckBox(tr("Bigger day number"));
  iconBold = new QCheckBox(tr("Bold day number"));
  // These are rows 0 to 2, and the font families are appended after them. Adding a row here means
  // raising kFirstFamily too.
  fontType = popup({tr("System Font"), tr("System Font, Digits of Equal Width"), ""});
  fontBaseline = new QSpinBox;
  fontBaseline->setRange(-6, 6);
  fontBaseline->setToolTip(tr("Moves the clock text up or down"));
  formatType = new QComboBox;
  formatFree = new QLineEdit;
  formatFree->setMinimumWidth(200);
  formatApply = new QPushButton(tr("Apply"));
  formatHelp = new QPushButton(tr("?"));
  formatHelp->setToolTip(tr("Date format patterns"));
  formatHelp->setFixedWidth(formatHelp->sizeHint().height());
  flashingSeparator = new QCheckBox(tr("Flash the time separators"));
  iconPreview = new QLabel;
  iconPreview->setFixedSize(22, 22);
  iconPreview->setScaledContents(true);
  // A long custom format is elided here and in the popups, so the pane keeps its shape.
  clockPreview = new ElidedLabel;
  for (QComboBox* popup : {fontType, formatType}) {
    popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    popup->setMinimumContentsLength(24);
  }

  const auto row = [](std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    layout->addStretch();
    return holder;
  };
  addSection(tr("Status Item"));
  form()->addRow(tr("Show:"), displayType);
  form()->addRow(tr("Preview:"), row({iconPreview, clockPreview}));
  addSection(tr("Day Icon"));
  form()->addRow("", iconBlackWhite);
  form()->addRow("", iconBigger);
  form()->addRow("", iconBold);
  addSection(tr("Clock"));
  form()->addRow(tr("Font:"), row({fontType, new QLabel(tr("Baseline:")), fontBaseline}));
  form()->addRow(tr("Format:"), formatType);
  form()->addRow("", row({formatFree, formatApply, formatHelp}));
  form()->addRow("", flashingSeparator);

  // Filling.
  const qint64 type = settings().integerForKey("siType");
  selectIndex(displayType, type);
  iconBlackWhite->setChecked(settings().boolForKey("siBlackAndWhiteIcon"));
  iconBigger->setChecked(settings().boolForKey("siBiggerFont"));
  iconBold->setChecked(settings().boolForKey("siBoldFont"));
  const QString font = settings().stringForKey("siFont").value_or(QString());
  const bool monospace = settings().boolForKey("siForceMonospace");
  fontType->addItems(QFontDatabase::families());
  // siForceMonospace wins over a stored family name. The baseline can be set for named families
  // only, so it is locked for the two system fonts.
  if (font.isEmpty() || monospace) {
    fontType->setCurrentIndex(monospace ? 1 : 0);
    fontBaseline->setEnabled(false);
  } else {
    // A family that is not installed is not found, which leaves the popup blank; its name stays
    // stored until another font is chosen.
    fontType->setCurrentIndex(fontType->findText(font));
    fontBaseline->setEnabled(true);
  }
  // Set before the signal is connected below, as valueChanged also fires for changes made by code
  // and OnStepper() would store the value again.
  fontBaseline->setValue(int(settings().integerForKey("siFontBaseline")));
  fillFormats();
  formatFree->setText(settings().stringForKey("siClockFormat").value_or(QString()));
  flashingSeparator->setChecked(settings().boolForKey("siFlashSeparators"));
  updateControls(type);
  updatePreview();

  for (QCheckBox* box : {iconBlackWhite, iconBigger, iconBold, flashingSeparator})
    connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckbox(box); });
  for (QComboBox* box : {displayType, fontType, formatType})
    connect(box, &QComboBox::activated, this, [this, box] { OnPopUpButton(box); });
  connect(fontBaseline, &QSpinBox::valueChanged, this, [this] { OnStepper(); });
  connect(formatApply, &QPushButton::clicked, this, [this] { OnApplyFormat(); });
  connect(formatFree, &QLineEdit::returnPressed, this, [this] { OnApplyFormat(); });
  connect(formatHelp, &QPushButton::clicked, this, [this] { OnHelpFormat(); });
}

void MenuItemViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "MenuItem", [](QWidget* parent) { return new MenuItemViewController(parent); });
}

// Fills formatType with the presets, each shown as the present time in its pattern, and selects
// the row whose pattern equals the stored format. clockFormats gets one entry for each preset and
// each separator between them, so both share one index. Only clockFormats is cleared here, so
// formatType has to be empty on entry.
void MenuItemViewController::fillFormats() {
  const QString stored = settings().stringForKey("siClockFormat").value_or(QString());
  const foundation::Date now = foundation::now();
  int selected = -1;
  clockFormats.clear();
  for (const QString& clockTemplate : kClockTemplates) {
    if (clockTemplate.isEmpty()) {
      clockFormats.append(QString());
      formatType->insertSeparator(formatType->count());
      continue;
    }
    const QString pattern = localizedClockFormat(clockTemplate);
    clockFormats.append(pattern);
    formatType->addItem(statusdrawing::clockText(pattern, now));
    // Compared in localized form, as that is what gets stored. If two presets localize alike, the
    // later row is selected.
    if (pattern == stored) selected = formatType->count() - 1;
  }
  // The last two rows have no entry in clockFormats: with 14 templates the separator is row 14 and
  // "Custom" row 15. OnApplyFormat() relies on "Custom" being last.
  formatType->insertSeparator(formatType->count());
  formatType->addItem(tr("Custom"));
  // "Custom" only shows that the format is none of the presets; it cannot be chosen.
  if (auto* model = qobject_cast<QStandardItemModel*>(formatType->model()))
    model->item(formatType->count() - 1)->setEnabled(false);
  formatType->setCurrentIndex(selected >= 0 ? selected : formatType->count() - 1);
}

// Type 0 is the icon, 1 the clock and 2 both, as in the rows of displayType, so type 2 enables
// both groups.
void MenuItemViewController::updateControls(qint64 type) {
  const bool icon = type != 1;
  const bool clock = type != 0;
  for (QWidget* control : std::initializer_list<QWidget*>{iconBlackWhite, iconBigger, iconBold})
    control->setEnabled(icon);
  for (QWidget* control :
       std::initializer_list<QWidget*>{fontType, formatType, formatFree, formatApply, flashingSeparator})
    control->setEnabled(clock);
}

void MenuItemViewController::OnCheckbox(QCheckBox* sender) {
  if (sender == iconBlackWhite)
    settings().set(sender->isChecked(), "siBlackAndWhiteIcon");
  else if (sender == iconBigger)
    settings().set(sender->isChecked(), "siBiggerFont");
  else if (sender == iconBold)
    settings().set(sender->isChecked(), "siBoldFont");
  else if (sender == flashingSeparator)
    settings().set(sender->isChecked(), "siFlashSeparators");
  redrawStatusItem();
}

void MenuItemViewController::OnPopUpButton(QComboBox* sender) {
  const int index = sender->currentIndex();
  if (sender == displayType) {
    settings().set(qint64(index), "siType");
    updateControls(index);
  } else if (sender == fontType) {
    // Row 0 stores an empty name and false, row 1 an empty name and true, and a family its name
    // and false. A named font and the forced equal width are thus never stored together from here.
    const bool named = index >= kFirstFamily;
    settings().set(named ? fontType->itemText(index) : QString(), "siFont");
    settings().set(index == 1, "siForceMonospace");
    fontBaseline->setEnabled(named);
    // A newly chosen font starts from baseline 0. The blocker keeps setValue() from running
    // OnStepper(); the 0 is stored explicitly instead, and the preview is drawn once at the end.
    const QSignalBlocker quiet(fontBaseline);
    fontBaseline->setValue(0);
    settings().set(qint64(0), "siFontBaseline");
  } else if (sender == formatType) {
    // Separator rows have an empty entry and "Custom" lies past the end of clockFormats, so
    // neither can overwrite the stored format.
    if (index >= 0 && index < clockFormats.size() && !clockFormats[index].isEmpty()) {
      settings().set(clockFormats[index], "siClockFormat");
      formatFree->setText(clockFormats[index]);
    }
  }
  redrawStatusItem();
}

void MenuItemViewController::OnStepper() {
  // The status item's next tick shows it; no redraw now.
  settings().set(qint64(fontBaseline->value()), "siFontBaseline");
  updatePreview();
}

void MenuItemViewController::OnHelpFormat() { ui::Workspace::shared().openURL(QUrl(kFormatHelp)); }

// Stores the typed pattern as it stands. An empty field is ignored and the old format stays.
void MenuItemViewController::OnApplyFormat() {
  const QString text = formatFree->text();
  if (text.isEmpty()) return;
  settings().set(text, "siClockFormat");
  const int preset = int(clockFormats.indexOf(text));
  // Text equal to a preset selects that row; other text selects "Custom", which code can select
  // although the user cannot. setCurrentIndex() does not emit activated, so the format is not
  // stored a second time.
  formatType->setCurrentIndex(preset >= 0 ? preset : formatType->count() - 1);
  redrawStatusItem();
}

// To be called once the new values are in settings(). AppDelegate::shared() can be null, and then
// only the saving and the preview remain.
void MenuItemViewController::redrawStatusItem() {
  if (AppDelegate* app = AppDelegate::shared()) app->updateStatusItem();
  settings().synchronize();
  updatePreview();
}

// Reads from settings() instead of the controls, so a caller has to store first. Icon and clock
// are drawn for the moment of the call, and the stored type decides which of the two labels is
// visible.
void MenuItemViewController::updatePreview() {
  const qint64 type = settings().integerForKey("siType");
  const foundation::Date now = foundation::now();
  const statusdrawing::DayIconOptions options = statusdrawing::currentDayIconOptions();
  iconPreview->setVisible(statusdrawing::showsIcon(type));
  iconPreview->setPixmap(QPixmap::fromImage(
      statusdrawing::dayIcon(foundation::Calendar::current().components(now).day, options)));
  const QString format = settings().stringForKey("siClockFormat").value_or(QString());
  const statusdrawing::ClockFont font = statusdrawing::clockFont(
      settings().stringForKey("siFont").value_or(QString()), settings().integerForKey("siFontBaseline"),
      statusdrawing::usesMonospace(format, settings().boolForKey("siForceMonospace")));
  clockPreview->setVisible(statusdrawing::showsClock(type));
  clockPreview->setFont(font.font);
  // A bottom margin lifts the text inside the label, which imitates the baseline shift.
  clockPreview->setContentsMargins(0, 0, 0, font.baselineOffset);
  clockPreview->setText(statusdrawing::clockText(format, now));
}
