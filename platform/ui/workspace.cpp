#include "platform/ui/workspace.h"

#include <QFileInfo>
#include <QProcess>

namespace ui {

namespace {

bool start(const QString& program, const QStringList& arguments) {
  if (QProcess::startDetached(program, arguments)) return true;
  qDebug("\"%s could not be started\"", qPrintable(program));
  return false;
}

}  // namespace

Workspace& Workspace::shared() {
  static Workspace workspace;
  return workspace;
}

bool Workspace::isAllowed(const QUrl& url) {
  static const QStringList kSchemes = {"http", "https", "mailto", "tel", "geo", "file", "qnby"};
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (!kSchemes.contains(scheme)) return false;
  if ((scheme == "http" || scheme == "https") && url.host().isEmpty()) return false;
  return true;
}

bool Workspace::openURL(const QUrl& url) {
  if (!isAllowed(url)) {
    qDebug("\"Not opened: %s\"", qPrintable(url.toDisplayString()));
    return false;
  }
  // A file link goes as a path; xdg-open reads an argument starting with "-" as an option.
  const QString argument = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                             : QString::fromUtf8(url.toEncoded());
  return start(open_, {argument});
}

QStringList Workspace::mailArguments(const Mail& mail) {
  QStringList arguments = {"--utf8"};
  if (!mail.subject.isEmpty()) arguments << "--subject" << mail.subject;
  if (!mail.body.isEmpty()) arguments << "--body" << mail.body;
  for (const QString& file : mail.attachments) arguments << "--attach" << QFileInfo(file).absoluteFilePath();
  return arguments;
}

bool Workspace::composeMail(const Mail& mail) { return start(email_, mailArguments(mail)); }

void Workspace::setProgramsForTesting(const QString& open, const QString& email) {
  open_ = open;
  email_ = email;
}

}  // namespace ui
