#include "platform/ui/singleinstance.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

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

// Why `folder` is not this user's alone, or nothing. The socket's own folder must be a folder
// (no link) of this user's with mode 0700, or another local user could listen there and
// receive every link; the folders above it must be this user's and closed to others' writes,
// so that nobody else can put another folder in its place.
std::optional<QString> whyNotPrivate(const QString& folder, bool socketsOwn) {
  struct stat st;
  const QByteArray path = QFile::encodeName(folder);
  if (::lstat(path.constData(), &st) != 0)
    return QStringLiteral("%1 cannot be used: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISLNK(st.st_mode)) {
    if (socketsOwn) return QStringLiteral("%1 is a link, not a folder of its own").arg(folder);
    if (::stat(path.constData(), &st) != 0)
      return QStringLiteral("%1 cannot be used: %2")
          .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
  if (st.st_uid != ::getuid()) {
    const passwd* owner = ::getpwuid(st.st_uid);
    const QString name = owner ? QString::fromLocal8Bit(owner->pw_name) : QStringLiteral("another user");
    return QStringLiteral("%1 belongs to %2 (uid %3), not to this user").arg(folder, name).arg(st.st_uid);
  }
  const mode_t mode = st.st_mode & 07777;
  const QString modeText = QString::number(mode, 8).rightJustified(4, u'0');
  if (socketsOwn && mode != 0700)
    return QStringLiteral("%1 is open to other users (mode %2); it must be 0700").arg(folder, modeText);
  if (!socketsOwn && (mode & S_IWOTH))
    return QStringLiteral("%1 can be written by other users (mode %2)").arg(folder, modeText);
  return std::nullopt;
}

QString runtimeFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

// The folders from the cache folder down to the socket's own one.
QStringList cacheFolders(const QString& name) {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return {};
  const QString program = cache + u'/' + name;
  return {cache, program, program + QStringLiteral("/instance")};
}

// The socket's folder once it is private, made first when `make` is set.
std::expected<QString, QString> privateFolder(const QString& name, bool make) {
  const QString runtime = runtimeFolder();
  std::optional<QString> runtimeProblem;
  if (!runtime.isEmpty()) {
    runtimeProblem = whyNotPrivate(runtime, true);
    if (!runtimeProblem) return runtime;
  }
  const QStringList folders = cacheFolders(name);
  QString problem = QStringLiteral("there is no cache folder for it either");
  if (!folders.isEmpty()) {
    problem.clear();
    for (const QString& folder : folders) {
      if (make && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        problem =
            QStringLiteral("%1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        break;
      }
      if (const auto why = whyNotPrivate(folder, folder == folders.last())) {
        problem = *why;
        break;
      }
    }
    if (problem.isEmpty()) return folders.last();
  }
  const QString runtimeText = runtimeProblem
                                  ? QStringLiteral("XDG_RUNTIME_DIR cannot be used (%1)").arg(*runtimeProblem)
                                  : QStringLiteral("XDG_RUNTIME_DIR is not set");
  return std::unexpected(QStringLiteral("No private folder for the single-instance socket: %1, and %2")
                             .arg(runtimeText, problem));
}

QString socketIn(const QString& folder, const QString& name) {
  return folder + QStringLiteral("/%1.socket").arg(name);
}

// A link travels as one line with every byte but printable ASCII percent-encoded, "%" too, so
// that line breaks, spaces and bytes of no character inside it arrive as they were written.
QByteArray handOverMessage(const QStringList& links) {
  static const QByteArray printable = [] {
    QByteArray all;
    for (char c = 0x21; c < 0x7f; ++c)
      if (c != '%') all.append(c);
    return all;
  }();
  QByteArray message;
  for (const QString& link : links) message += ui::bytesOfLink(link).toPercentEncoding(printable) + '\n';
  return message.isEmpty() ? kPing : message;
}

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

QString linkFromBytes(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (!decoder.hasError()) return text;
  text.clear();
  for (const char byte : bytes)
    text.append(uchar(byte) < 0x80 ? QChar(uchar(byte)) : QChar(char16_t(0xdc00 + uchar(byte))));
  return text;
}

QByteArray bytesOfLink(const QString& link) {
  if (QStringView(link).isValidUtf16()) return link.toUtf8();
  QByteArray bytes;
  for (const QChar c : link) {
    if (c.unicode() >= 0xdc80 && c.unicode() <= 0xdcff)
      bytes.append(char(c.unicode() - 0xdc00));
    else
      bytes.append(QStringView(&c, 1).toUtf8());
  }
  return bytes;
}

QString SingleInstance::socketPath(const QString& name) {
  const QString runtime = runtimeFolder();
  if (!runtime.isEmpty() && !whyNotPrivate(runtime, true)) return socketIn(runtime, name);
  const QStringList folders = cacheFolders(name);
  return folders.isEmpty() ? QString() : socketIn(folders.last(), name);
}

std::expected<QString, QString> SingleInstance::socketFolder(const QString& name) {
  return privateFolder(name, true);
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
  const auto folder = privateFolder(name, false);
  if (!folder) return false;
  QLocalSocket socket;
  socket.connectToServer(socketIn(*folder, name));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kPing);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::fitsHandOver(const QStringList& links) {
  return handOverMessage(links).size() <= kMaxMessage;
}

bool SingleInstance::sendToRunning(const QStringList& links, const QString& name, int timeoutMs) {
  const QByteArray message = handOverMessage(links);
  if (message.size() > kMaxMessage) return false;
  // Links go only to a socket in a folder of ours, never to another user's listener.
  const auto folder = privateFolder(name, false);
  if (!folder) return false;
  QLocalSocket socket;
  socket.connectToServer(socketIn(*folder, name));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

std::expected<void, SingleInstance::ListenError> SingleInstance::listen() {
  using Kind = ListenError::Kind;
  const auto folder = socketFolder(name_);
  if (!folder) return std::unexpected(ListenError{Kind::NoPrivateFolder, folder.error()});
  if (!runtimeFolder().isEmpty() && *folder != runtimeFolder())
    qInfo("Single instance: XDG_RUNTIME_DIR is not this user's alone; the socket is in %s",
          qPrintable(*folder));
  const QString path = socketIn(*folder, name_);
  if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
    return std::unexpected(ListenError{
        Kind::CannotListen, QStringLiteral("The socket path %1 is too long for a local socket").arg(path)});
  }
  if (server_.listen(path)) return {};
  if (isRunning(name_, 500))
    return std::unexpected(
        ListenError{Kind::AnotherInstance, QStringLiteral("Another instance answers on %1").arg(path)});
  // Nobody answers: the socket file is left from an instance that died.
  QLocalServer::removeServer(path);
  if (server_.listen(path)) return {};
  return std::unexpected(ListenError{
      Kind::CannotListen, QStringLiteral("Cannot listen on %1: %2").arg(path, server_.errorString())});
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
    const QByteArray line = buffer.left(end);
    buffer.remove(0, end + 1);
    if (line.isEmpty()) continue;
    const QString link = linkFromBytes(QByteArray::fromPercentEncoding(line));
    if (!link.startsWith(scheme_ + u':')) {
      qWarning("Single instance: skipped a link that is not a %s: link", qPrintable(scheme_));
      continue;
    }
    if (links.size() < kMaxLinks) links.append(link);
  }
  socket->setProperty("buffer", buffer);
  if (!links.isEmpty()) Q_EMIT linksReceived(links);
}

}  // namespace ui
