/*
 * Supplies the colours and the closing button row that the pop-over panels share.
 * applyPopoverLook() picks a palette by the current theme at the time of the call, so a later
 * theme change needs another call.
 */
#include "editors/panels/panellook.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "model/theme.h"
#include "platform/foundation/localization.h"

namespace panels {

bool popoverIsDark() { return ThemeManager::shared().isDarkest(); }

// Roles not set here keep the application palette's colours.
QPalette popoverPalette(bool dark) {
  QPalette palette;
  if (!dark) {
    palette.setColor(QPalette::Window, QColor(246, 246, 246));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, QColor(252, 252, 252));
    palette.setColor(QPalette::WindowText, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(30, 30, 30));
    palette.setColor(QPalette::ButtonText, QColor(30, 30, 30));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::Highlight, QColor(0, 110, 230));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
  }
  palette.setColor(QPalette::Window, QColor(40, 40, 42));
  palette.setColor(QPalette::Base, QColor(28, 28, 30));
  palette.setColor(QPalette::AlternateBase, QColor(48, 48, 50));
  palette.setColor(QPalette::Button, QColor(60, 60, 63));
  palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
  palette.setColor(QPalette::Text, QColor(235, 235, 235));
  palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
  palette.setColor(QPalette::PlaceholderText, QColor(199, 199, 205));
  palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Light, QColor(90, 90, 90));
  palette.setColor(QPalette::Midlight, QColor(75, 75, 75));
  palette.setColor(QPalette::Dark, QColor(20, 20, 20));
  palette.setColor(QPalette::Mid, QColor(50, 50, 50));
  palette.setColor(QPalette::Shadow, Qt::black);
  // setColor() without a group writes every group, so the disabled colours have to come after the
  // general ones or they would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
  return palette;
}

void applyPopoverLook(QWidget& panel) {
  panel.setPalette(popoverPalette(popoverIsDark()));
  // A child widget does not paint its own background by default, so the Window colour would not
  // show without this.
  panel.setAutoFillBackground(true);
}

// The buttons are made without a parent; adding their row to the layout hands them to the widget
// that the layout manages. Each button is the context of its own connection, so the callback goes
// with it, but whatever the callbacks capture must live as long as the buttons.
std::pair<QPushButton*, QPushButton*> addOkAndCancel(QBoxLayout& layout, std::function<void()> ok,
                                                     std::function<void()> cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancelButton = new QPushButton(foundation::tr("Cancel"));
  auto* okButton = new QPushButton(foundation::tr("OK"));
  okButton->setDefault(true);
  buttons->addWidget(cancelButton);
  buttons->addWidget(okButton);
  layout.addLayout(buttons);
  QObject::connect(okButton, &QPushButton::clicked, okButton, std::move(ok));
  QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, std::move(cancel));
  return {okButton, cancelButton};
}

}  // namespace panels
