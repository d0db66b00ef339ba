#include "platform/ui/workspace.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace ui {

namespace {

std::optional<QString> refused(const QUrl& url, const char* why) {
  qWarning("\"Not opened: %s (%s)\"", qPrintable(url.toDisplayString()), why);
  return std::nullopt;
}

bool isInside(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

bool start(const QString& program, const QStringList& arguments) {
  if (QProcess::startDetached(program, arguments)) return true;
  qWarning("\"%s could not be started\"", qPrintable(program));
  return false;
}

// A field's name as a lenient mail program may read it: decoded, without what is not a letter
// at either end ("+attach", "attach%00", ";attach").
QString lenientName(const QString& field) {
  const QString name = QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8());
  qsizetype from = 0, to = name.size();
  while (from < to && !name[from].isLetter()) ++from;
  while (to > from && !name[to - 1].isLetter()) --to;
  return name.sliced(from, to - from).toLower();
}

// A mail program that honours a mailto link's "attach" or "attachment" would attach the local
// file it names: such fields are dropped, whatever their case, encoding or stray marks.
QUrl withoutAttachments(const QUrl& url) {
  if (url.scheme().compare(u"mailto", Qt::CaseInsensitive) != 0 || !url.hasQuery()) return url;
  QStringList kept;
  for (const QString& field : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
    const QString name = lenientName(field);
    if (name == u"attach" || name == u"attachment") {
      qWarning("\"A mail link's attachment field was dropped\"");
      continue;
    }
    kept << field;
  }
  QUrl out = url;
  out.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'));
  return out;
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

void Workspace::setOwnFolders(std::function<QStringList()> folders) { ownFolders_ = std::move(folders); }

void Workspace::addChosenFile(const QString& path) {
  const QString real = QFileInfo(path).canonicalFilePath();
  if (real.isEmpty()) return;
  chosen_ << QDir::cleanPath(QFileInfo(path).absoluteFilePath()) << real;
  // A session picks a few files; the oldest go first.
  constexpr qsizetype kKept = 2 * 256;
  if (chosen_.size() > kKept) chosen_.remove(0, chosen_.size() - kKept);
}

std::optional<QString> Workspace::openableFile(const QUrl& url) const {
  if (!url.isValid() || url.scheme().compare(u"file", Qt::CaseInsensitive) != 0)
    return refused(url, "not a file link");
  // Dropping the host would open a local file of the same path.
  if (!url.host().isEmpty() && url.host().compare(u"localhost", Qt::CaseInsensitive) != 0)
    return refused(url, "a file on another machine");
  // As a path: the local-file form makes "localhost" a share name.
  const QString path = url.path(QUrl::FullyDecoded);
  // "file:--help" would name a file of the working folder, or an option.
  if (!path.startsWith(u'/')) return refused(url, "not an absolute path");
  QStringList folders;
  for (const QString& folder : ownFolders_ ? ownFolders_() : QStringList()) {
    if (const QString real = QFileInfo(folder).canonicalFilePath(); !real.isEmpty())
      folders << QDir::cleanPath(folder) << real;
  }
  const auto inOwnFolder = [&](const QString& file) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return isInside(file, folder); }) ||
           std::any_of(chosen_.begin(), chosen_.end(), [&](const QString& chosen) {
             return file == chosen || file == QFileInfo(chosen).path();
           });
  };
  // A path that does not even read as ours is never looked at (a device, a hung mount).
  if (!inOwnFolder(QDir::cleanPath(path))) return refused(url, "outside the program's own folders");
  const QString real = QFileInfo(path).canonicalFilePath();
  if (real.isEmpty()) return refused(url, "no such file");
  if (!inOwnFolder(real)) return refused(url, "leads outside the program's own folders");
  struct stat st {};
  if (::stat(QFile::encodeName(real).constData(), &st) != 0) return refused(url, "no such file");
  if (S_ISDIR(st.st_mode)) return real;
  if (!S_ISREG(st.st_mode)) return refused(url, "not a regular file");
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return refused(url, "an executable");
  if (real.endsWith(u".desktop", Qt::CaseInsensitive) ||
      QMimeDatabase().mimeTypeForFile(real).inherits(QStringLiteral("application/x-desktop")))
    return refused(url, "a desktop entry");
  return real;
}

bool Workspace::openURL(const QUrl& url) {
  if (!isAllowed(url)) {
    qWarning("\"Not opened: %s\"", qPrintable(url.toDisplayString()));
    return false;
  }
  if (url.scheme().compare(u"file", Qt::CaseInsensitive) == 0) {
    const std::optional<QString> file = openableFile(url);
    return file && start(open_, {*file});
  }
  return start(open_, {QString::fromUtf8(withoutAttachments(url).toEncoded())});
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
