/*
 * Turns the current theme into one bar colour and paints an editor page with it: both bars first,
 * then the text entry, the back arrow and the button titles. Outside Light the bar colour is also
 * the entry's background. Each control in the struct may be null and is then skipped, so a page
 * fills in just the ones it has.
 */
#include "editors/panels/editorbars.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "controls/coloredviews.h"
#include "controls/flatbutton.h"
#include "controls/platformcolors.h"
#include "controls/tinting.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "resources/resourcefiles.h"

namespace panels {

namespace {

void setTitleColor(FlatButton* button, const QColor& color) {
  if (!button) return;
  button->setActiveTextColor(color);
  button->setTextColor(color);
  button->animateColor(button->isOn());
}

}  // namespace

QColor editorBarColor() {
  switch (ThemeManager::shared().currentTheme()) {
    case Theme::Light:
      return Qt::transparent;
    case Theme::LightRed:
    case Theme::DarkRed:
    case Theme::DarkestRed:
      return kEditorAccentRed;
    case Theme::LightBlue:
    case Theme::DarkBlue:
    case Theme::DarkestBlue:
      return kEditorAccentBlue;
    case Theme::Dark:
    case Theme::Darkest:
      return darkBackgroundColor();
  }
  // A theme that no case names gets the clear bar, as Light does.
  return Qt::transparent;
}

void applyEditorBarColors(const EditorBars& bars) {
  const QColor bar = editorBarColor();
  for (ColoredView* view : {bars.navigationView, bars.toolbarView}) {
    if (!view) continue;
    view->setColor(bar);
    view->update();
  }
  const bool light = ThemeManager::shared().currentTheme() == Theme::Light;
  const QImage left = resources::image("left_16x16");
  if (bars.naturalInput) {
    QPalette palette = bars.naturalInput->palette();
    // In Light the text colour comes from the application's palette, since the field's own may
    // still hold the white set under another theme.
    palette.setColor(QPalette::Text,
                     light ? QApplication::palette().color(QPalette::Text) : QColor(Qt::white));
    if (!light) palette.setColor(QPalette::Base, bar);
    bars.naturalInput->setPalette(palette);
  }
  // When the image cannot be loaded, a text arrow the button carries is kept.
  if (bars.backButton && !left.isNull()) {
    // The arrow stands in for a text arrow the button may carry.
    bars.backButton->setText(QString());
    bars.backButton->setIcon(
        QIcon(QPixmap::fromImage(tinted(left, light ? platformcolors::gray() : QColor(Qt::white)))));
  }
  if (light) return setTitleColor(bars.deleteButton, kEditorAccentRed);
  for (FlatButton* button : {bars.cancelButton, bars.saveButton, bars.deleteButton})
    setTitleColor(button, Qt::white);
}

}  // namespace panels
