#include "platform/ui/singleinstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// One message is a few links; anything longer is not ours.
constexpr qint64 kMaxMessage = 64 * 1024;
constexpr int kMaxLinks = 16;
// Sent alone, so that a start without links can tell that an instance runs.
const QByteArray kPing = "\n";
// A hand-over is a few links: more at once, or a connection still open after a few seconds,
// only holds descriptors and memory.
constexpr int kMaxConnections = 16;
constexpr int kIdleMs = 3000;

// The folder of the socket must be this user's alone: a folder (no link), ours, mode 0700.
// Otherwise another local user could listen there and receive every link.
bool isPrivateFolder(const QString& folder) {
  struct stat st;
  return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

QString folderOf(const QString& socketPath) { return QFileInfo(socketPath).absolutePath(); }

}  // namespace

namespace ui {

bool isLinkOfScheme(const QString& text, const QString& scheme) {
  if (!text.startsWith(scheme + u':')) return false;
  // One line of the hand-over each: no line breaks or other control characters.
  if (std::any_of(text.begin(), text.end(),
                  [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
    return false;
  return QUrl(text, QUrl::StrictMode).isValid();
}

QString SingleInstance::socketPath(const QString& name) {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !isPrivateFolder(dir))
    dir = QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(getuid());
  return dir + QStringLiteral("/%1.socket").arg(name);
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), idleMs_(kIdleMs) {
  // No socket options: with them Qt renames its socket over an existing one,
  // which would let a second instance steal the first one's socket. The runtime
  // folder is the user's alone.
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      const auto open = server_.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly);
      const auto live = std::count_if(open.begin(), open.end(), [socket](QLocalSocket* s) {
        return s != socket && s->state() == QLocalSocket::ConnectedState;
      });
      if (live >= kMaxConnections) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
      QTimer::singleShot(idleMs_, socket, [socket] {
        socket->abort();
        socket->deleteLater();
      });
    }
  });
}

bool SingleInstance::isRunning(const QString& name, int timeoutMs) {
  if (!isPrivateFolder(folderOf(socketPath(name)))) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath(name));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kPing);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::sendToRunning(const QStringList& links, const QString& name, int timeoutMs) {
  // Links go only to a socket in a folder of ours, never to another user's listener.
  if (!isPrivateFolder(folderOf(socketPath(name)))) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath(name));
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message;
  for (const QString& link : links) message += link.toUtf8() + '\n';
  if (message.isEmpty()) message = kPing;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::listen() {
  const QString path = socketPath(name_);
  const QString dir = folderOf(path);
  // Made here with mode 0700 (the fallback under /tmp), or refused when it is not ours alone.
  if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
    qWarning("Single instance: cannot make %s: %s", qPrintable(dir), std::strerror(errno));
    return false;
  }
  if (!isPrivateFolder(dir)) {
    qWarning("Single instance: %s is not a private folder of this user; not listening", qPrintable(dir));
    return false;
  }
  if (server_.listen(path)) return true;
  if (isRunning(name_, 500)) return false;
  // Nobody answers: the socket file is left from an instance that died.
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void SingleInstance::readFrom(QLocalSocket* socket) {
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  if (buffer.size() > kMaxMessage) {
    qWarning("Single instance: message too long, ignored");
    socket->abort();
    return;
  }
  QStringList links;
  qsizetype end;
  while ((end = buffer.indexOf('\n')) >= 0) {
    const QByteArray line = buffer.left(end).trimmed();
    buffer.remove(0, end + 1);
    if (line.isEmpty()) continue;
    const QString link = QString::fromUtf8(line);
    if (!isLinkOfScheme(link, scheme_)) {
      qWarning("Single instance: skipped a link that is not a %s: link", qPrintable(scheme_));
      continue;
    }
    if (links.size() < kMaxLinks) links.append(link);
  }
  socket->setProperty("buffer", buffer);
  if (!links.isEmpty()) Q_EMIT linksReceived(links);
}

}  // namespace ui
