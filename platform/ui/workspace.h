#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace ui {

// Hands links, files and mail to the desktop's own applications: links and files through
// xdg-open, mail through xdg-email. Programs are started with their arguments as a list,
// never through a shell, so nothing in a link, a title or a file name can become a command.
class Workspace {
 public:
  // A message for the desktop's mail program; no recipient lets the user choose one.
  struct Mail {
    QString subject;
    QString body;
    QStringList attachments;  // absolute paths of local files
  };

  static Workspace& shared();

  // The schemes handed on: web, mail, telephone, map and file links and the program's own
  // scheme. Anything else is refused, since xdg-open would start whatever handles it.
  static bool isAllowed(const QUrl& url);
  // The program's own folders (the store's, the attachment roots), asked at each opening since
  // settings move them. Only what lies inside them is opened as a file.
  void setOwnFolders(std::function<QStringList()> folders);
  // A file the user picked in an open panel: it, and the folder it is in, may be opened too.
  void addChosenFile(const QString& path);
  // The path a file link is opened as: a local folder or regular file inside one of the own
  // folders (or a chosen file or its folder) once links and ".." are resolved, and neither
  // executable nor a desktop entry, which xdg-open may run. None (logged) for anything else.
  std::optional<QString> openableFile(const QUrl& url) const;
  // Opens the link with xdg-open; false (and a log line) for a refused or malformed link or
  // when xdg-open cannot be started.
  bool openURL(const QUrl& url);
  // The arguments xdg-email is started with for the message.
  static QStringList mailArguments(const Mail& mail);
  // Opens a new message in the user's mail program; false when xdg-email cannot be started.
  bool composeMail(const Mail& mail);

  // The programs started (names looked up on PATH, or paths); tests point them elsewhere.
  void setProgramsForTesting(const QString& open, const QString& email);

 private:
  Workspace() = default;
  QString open_ = QStringLiteral("xdg-open");
  QString email_ = QStringLiteral("xdg-email");
  std::function<QStringList()> ownFolders_;
  QStringList chosen_;  // as given and resolved, the latest last
};

}  // namespace ui
