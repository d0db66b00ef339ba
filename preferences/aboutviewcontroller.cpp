/*
 * Builds a pane with the program's version, a link button and a manual update check, and reports
 * how the check ended. OnCheckForUpdates() starts the updater, whose three signals, connected in
 * the constructor, each turn the outcome into HTML and pass it to answer(). That method is the
 * common end of a check: it frees the button, shows the text and emits answered(). The web address
 * and the feed address are read from the settings at the moment they are needed.
 */
#include "preferences/aboutviewcontroller.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/appdelegate.h"
#include "model/icalendarwriter.h"
#include "model/plistmanager.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/workspace.h"
#include "platform/updates/updater.h"
#include "resources/interfaceregistry.h"

#ifndef QUENBY_BUILD
// Must be a quoted string literal, since QStringLiteral takes nothing else.
#define QUENBY_BUILD "1"  // set by the build
#endif

namespace {

using foundation::tr;

// A missing key and a value of spaces alone both come back empty, so callers need only test
// isEmpty().
QString setting(const char* key) {
  return PlistManager::shared().defaults().stringForKey(key).value_or(QString()).trimmed();
}

}  // namespace

AboutViewController::AboutViewController(QWidget* parent)
    : QWidget(parent),
      about(new QLabel),
      website(new QPushButton(tr("Web Site"))),
      checkForUpdates(new QPushButton(tr("Check for Updates"))),
      updateAnswer(new QLabel),
      updater_(new updates::Updater(this)) {
  setObjectName("About");
  setMinimumSize(560, 240);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  about->setAlignment(Qt::AlignCenter);
  about->setTextInteractionFlags(Qt::TextSelectableByMouse);
  about->setText(versionText(applicationVersionText(), QStringLiteral(QUENBY_BUILD)));
  column->addWidget(about);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {website, checkForUpdates}) {
    // Keeps Enter from pressing one of these buttons when the pane sits in a dialog.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  // Until this call the two buttons have no parent; joining the column's layout makes them
  // children of the pane, which then deletes them.
  column->addLayout(buttons);
  updateAnswer->setAlignment(Qt::AlignCenter);
  updateAnswer->setWordWrap(true);
  // Rich text lets the download link work, so text from the feed or an error must be escaped
  // before it is put here.
  updateAnswer->setTextFormat(Qt::RichText);
  column->addWidget(updateAnswer);
  column->addStretch();

  // Decided once, while the pane is built; OnWebsite() reads the address again on each click.
  website->setVisible(!setting(kWebsiteKey).isEmpty());
  connect(website, &QPushButton::clicked, this, &AboutViewController::OnWebsite);
  connect(checkForUpdates, &QPushButton::clicked, this, &AboutViewController::OnCheckForUpdates);
  // Links in the answer come from the feed: the workspace opens web links only.
  connect(updateAnswer, &QLabel::linkActivated, this,
          [](const QString& link) { ui::Workspace::shared().openURL(QUrl(link)); });

  updater_->setCurrentVersion(applicationVersionText());
  connect(updater_, &updates::Updater::upToDate, this, [this] {
    answer(tr("Quenby %1 is the newest version.").arg(applicationVersionText().toHtmlEscaped()));
  });
  connect(
      updater_, &updates::Updater::updateAvailable, this, [this](const QString& version, const QUrl& page) {
        QString text = tr("Quenby %1 is available.").arg(version.toHtmlEscaped());
        // A page that fails this test is left out and the version is announced without a link.
        // Both values go into one arg() call because an encoded address may hold sequences such as
        // %20, which a second, chained arg() could take for a place marker.
        if (ui::Workspace::isAllowed(page) && (page.scheme() == "https" || page.scheme() == "http"))
          text +=
              QStringLiteral(" <a href=\"%1\">%2</a>")
                  .arg(QString::fromUtf8(page.toEncoded()).toHtmlEscaped(), tr("Download").toHtmlEscaped());
        answer(text);
      });
  connect(updater_, &updates::Updater::checkFailed, this, [this](const QString& error) {
    answer(tr("The check for updates failed: %1").arg(error.toHtmlEscaped()));
  });
}

AboutViewController::~AboutViewController() = default;

void AboutViewController::registerInterface() {
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "About", [](QWidget* parent) { return new AboutViewController(parent); });
}

// Version "2.1" and build "7" give "Version: v2.1 build 7" as the middle line, before translation.
QString AboutViewController::versionText(const QString& version, const QString& build) {
  return QStringLiteral("Quenby\n") + tr("Version: v%1 build %2").arg(version, build) + QLatin1Char('\n') +
         tr("© 2026 the Quenby developers.");
}

void AboutViewController::OnWebsite() {
  const QString address = setting(kWebsiteKey);
  if (!address.isEmpty()) ui::Workspace::shared().openURL(QUrl(address));
}

void AboutViewController::OnCheckForUpdates() {
  // Set before every check, so a changed feed setting counts without rebuilding the pane.
  updater_->setFeedAddress(setting(AppDelegate::kUpdateFeedKey));
  if (!updater_->checkForUpdates()) {
    // A false return means no signal is awaited, so the reply goes through answer() directly and
    // answered() is still emitted.
    answer(tr("Updates come from your package manager.").toHtmlEscaped());
    return;
  }
  // This relies on the updater's signals coming after checkForUpdates() has returned: an earlier
  // one would have its text replaced here and the button left disabled.
  checkForUpdates->setEnabled(false);
  updateAnswer->setText(tr("Checking for updates…").toHtmlEscaped());
}

// Takes finished HTML: callers escape their values first. The signal goes last, so a listener
// finds the button enabled and the text in place.
void AboutViewController::answer(const QString& text) {
  checkForUpdates->setEnabled(true);
  updateAnswer->setText(text);
  Q_EMIT answered();
}
