#include "platform/ui/singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <unistd.h>

namespace {

// One message is a few links; anything longer is not ours.
constexpr qint64 kMaxMessage = 64 * 1024;
constexpr int kMaxLinks = 16;
// Sent alone, so that a start without links can tell that an instance runs.
const QByteArray kPing = "\n";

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
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(getuid());
  return dir + QStringLiteral("/%1.socket").arg(name);
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
  // No socket options: with them Qt renames its socket over an existing one,
  // which would let a second instance steal the first one's socket. The runtime
  // folder is the user's alone.
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
  });
}

bool SingleInstance::isRunning(const QString& name, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath(name));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kPing);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::sendToRunning(const QStringList& links, const QString& name, int timeoutMs) {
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
  const QString dir = QFileInfo(path).absolutePath();
  if (QDir().mkpath(dir))
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
