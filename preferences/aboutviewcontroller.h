#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
namespace updates {
class Updater;
}

// The "About" pane: name, version and build, the project's web site (a setting; the button
// hides while it is empty) and a check for updates, whose answer the pane shows.
class AboutViewController : public QWidget {
  Q_OBJECT

 public:
  // The project's address; empty by default.
  static constexpr const char* kWebsiteKey = "websiteAddress";

  explicit AboutViewController(QWidget* parent = nullptr);
  ~AboutViewController() override;
  static void registerInterface();

  QLabel* about;  // the version text
  QPushButton* website;
  QPushButton* checkForUpdates;
  QLabel* updateAnswer;

  // The three lines of the version text.
  static QString versionText(const QString& version, const QString& build);
  void OnWebsite();
  void OnCheckForUpdates();

 Q_SIGNALS:
  // The update check's final answer is shown.
  void answered();

 private:
  void answer(const QString& text);

  updates::Updater* updater_;
};
