/*
 * Switches starting at login on and off by writing or removing a desktop entry in the user's
 * autostart directory. The file is the only record of the setting: isEnabled() reads it afresh on
 * each call, and setEnabled() creates or deletes it. execValue() makes the program path fit the
 * entry's Exec line.
 */
#include "platform/login/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Characters that must be quoted in an Exec argument (desktop entry specification).
bool needsQuoting(const QString& text) {
  for (QChar c : text)
    if (c.isSpace() || QStringLiteral("\"'\\><~|&;$*?#()`").contains(c)) return true;
  return false;
}

}  // namespace

namespace login {

AutostartEntry::AutostartEntry(QString name, QString program)
    : name_(std::move(name)), program_(std::move(program)) {}

QString AutostartEntry::filePath() const {
  return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/autostart/" + name_ +
         ".desktop";
}

// A file that is missing or cannot be opened counts as off; one that exists counts as on unless
// its main group hides it.
bool AutostartEntry::isEnabled() const {
  QFile file(filePath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith('[')) {
      // A Hidden key in any other group is ignored.
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    if (line.left(equals).trimmed() == QLatin1String("Hidden") &&
        line.mid(equals + 1).trimmed().compare("true", Qt::CaseInsensitive) == 0)
      return false;
  }
  return true;
}

std::expected<void, QString> AutostartEntry::setEnabled(bool enabled) {
  const QString path = filePath();
  if (!enabled) {
    // Switching off what is already off succeeds.
    if (QFile::exists(path) && !QFile::remove(path))
      return std::unexpected(QStringLiteral("Cannot remove %1").arg(path));
    return {};
  }
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return std::unexpected(QStringLiteral("Cannot create %1").arg(QFileInfo(path).absolutePath()));
  // Writes to a temporary file that replaces the entry only on commit(), so a failed write leaves
  // the old entry whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return std::unexpected(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  const QByteArray text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quenby\n"
      "Comment=Starts the Quenby calendar at login\n"
      "Exec=" +
      execValue(program_).toUtf8() +
      "\n"
      "Icon=quenby\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "X-GNOME-Autostart-enabled=true\n";
  file.write(text);
  // Also reports an error from the write() above, whose result is not looked at.
  if (!file.commit())
    return std::unexpected(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  return {};
}

// Turns /opt/my $app into "/opt/my \\$app", quotes included: quoting adds one backslash and the
// entry's string escaping doubles it.
QString AutostartEntry::execValue(const QString& program) {
  QString escaped = program;
  // Inside a quoted argument, ", `, $ and \ take a backslash; the entry's own
  // string escaping then doubles every backslash.
  if (needsQuoting(program)) {
    escaped.clear();
    for (QChar c : program) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
      escaped += c;
    }
    escaped = '"' + escaped + '"';
  }
  // Must follow the quoting step, so that its backslashes are doubled too: one backslash in a path
  // ends up as four.
  escaped.replace('\\', QStringLiteral("\\\\"));
  // A literal % must be doubled so it is not a field code.
  escaped.replace('%', QStringLiteral("%%"));
  return escaped;
}

}  // namespace login
