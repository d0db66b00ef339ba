/*
 * Converts time-zone identifiers to readable names and back, and runs a panel that picks a zone by
 * such a name. The first show fills the list and selects currentTimeZone, or the current zone when
 * none is set, so that input must be set beforehand. From then on, picking or typing turns the
 * shown text back into an identifier and refreshes the localized name below. OK and Cancel answer
 * through the delegate, which may be null.
 */
#include "editors/panels/timezoneviewcontroller.h"

#include <unicode/locid.h>
#include <unicode/tznames.h>

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "controls/focuswheel.h"
#include "editors/panels/panellook.h"
#include "platform/foundation/date.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

namespace panels {

// "America/Argentina/Buenos_Aires" becomes "Buenos Aires / Argentina / America"; "UTC" has no
// slash and stays as it is.
QString displayName(const QString& identifier) {
  QStringList parts = identifier.split('/');
  std::reverse(parts.begin(), parts.end());
  for (QString& part : parts) part.replace('_', ' ');
  return parts.join(" / ");
}

// Undoes displayName, splitting only at a slash with a blank on each side. Nothing is checked
// here, so typed text can yield an identifier that no zone has.
QString identifierFromDisplayName(const QString& name) {
  QStringList parts = name.split(" / ");
  std::reverse(parts.begin(), parts.end());
  for (QString& part : parts) part.replace(' ', '_');
  return parts.join('/');
}

QString genericZoneName(const QString& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(foundation::currentLocale().name().toUtf8().constData());
  std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(locale, status));
  if (U_FAILURE(status) || !names) return {};
  const icu::UnicodeString id(reinterpret_cast<const UChar*>(identifier.utf16()), int32_t(identifier.size()));
  icu::UnicodeString name;
  // ICU counts time in milliseconds. It needs a date because the name a zone goes by can change
  // over the years.
  names->getDisplayName(id, UTZNM_LONG_GENERIC, double(foundation::now()) * 1000.0, name);
  if (name.isEmpty()) {
    // Zones without a generic name of their own ("UTC") still have a standard one.
    names->getDisplayName(id, UTZNM_LONG_STANDARD, double(foundation::now()) * 1000.0, name);
  }
  return QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
}

TimeZoneViewControllerMac::TimeZoneViewControllerMac(QWidget* parent) : QWidget(parent) {
  applyPopoverLook(*this);
  auto* layout = new QVBoxLayout(this);
  popUpButton = new QComboBox(this);
  popUpButton->setEditable(true);
  popUpButton->setInsertPolicy(QComboBox::NoInsert);
  popUpButton->setMinimumWidth(260);
  // completer() is null until the box is editable, so setEditable has to come first. Matching
  // anywhere lets "york" find "New York / America".
  popUpButton->completer()->setFilterMode(Qt::MatchContains);
  popUpButton->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  layout->addWidget(popUpButton);
  timeZone = ui::plainLabel({}, this);
  layout->addWidget(timeZone);
  std::tie(okButton, cancelButton) = addOkAndCancel(
      *layout, [this] { OnOk(); }, [this] { OnCancel(); });
  focuswheel::stepOnlyWhenFocusedBelow(this);
}

void TimeZoneViewControllerMac::showEvent(QShowEvent* event) {
  viewDidLoad();
  okButton->setFocus();
  QWidget::showEvent(event);
}

void TimeZoneViewControllerMac::viewDidLoad() {
  if (loaded_) return;
  // Every show calls this; without the guard the entries and connections would be added again.
  loaded_ = true;
  const QTimeZone zone = currentTimeZone.value_or(foundation::currentTimeZone());
  QStringList names;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) names << displayName(QString::fromUtf8(id));
  std::sort(names.begin(), names.end());  // by character code, so by city
  // unique drops only neighbouring duplicates, so it relies on the sort.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  popUpButton->addItems(names);
  popUpButton->setCurrentIndex(int(names.indexOf(displayName(QString::fromUtf8(zone.id())))));
  // The signals are connected after the fill, so selecting the entry above does not set the label.
  updateName(QString::fromUtf8(zone.id()));
  connect(popUpButton, &QComboBox::currentIndexChanged, this, [this] { comboBoxSelectionDidChange(); });
  connect(popUpButton->lineEdit(), &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
}

void TimeZoneViewControllerMac::updateName(const QString& identifier) {
  // Half-typed text such as "New Yo" names no zone, so the label stays blank until the text does.
  if (!QTimeZone::isTimeZoneIdAvailable(identifier.toUtf8())) {
    timeZone->clear();
    return;
  }
  timeZone->setText(genericZoneName(identifier));
}

void TimeZoneViewControllerMac::controlTextDidChange() {
  updateName(identifierFromDisplayName(popUpButton->currentText()));
}

void TimeZoneViewControllerMac::comboBoxSelectionDidChange() {
  // With no entry selected the index is -1, and the label keeps its text.
  if (popUpButton->currentIndex() < 0) return;
  updateName(identifierFromDisplayName(popUpButton->itemText(popUpButton->currentIndex())));
}

void TimeZoneViewControllerMac::OnOk() {
  const int selected = popUpButton->currentIndex();
  // Typed text alone is never taken: only an entry of the list, shown as it is listed.
  if (selected < 0 || popUpButton->currentText() != popUpButton->itemText(selected)) return;
  const QByteArray id = identifierFromDisplayName(popUpButton->itemText(selected)).toUtf8();
  if (delegate)
    delegate->timeZoneViewDidFinish(QTimeZone::isTimeZoneIdAvailable(id) ? std::optional(QTimeZone(id))
                                                                         : std::nullopt);
}

void TimeZoneViewControllerMac::OnCancel() {
  if (delegate) delegate->timeZoneViewDidFinish(std::nullopt);
}

}  // namespace panels
