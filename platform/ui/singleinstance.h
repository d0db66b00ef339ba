#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <expected>

namespace ui {

// Whether `text` is a well-formed link of `scheme`, the scheme compared as written
// (case included): the parsed form would lower-case it.
bool isLinkOfScheme(const QString& text, const QString& scheme);

// The text of a link given as bytes (an argument, a line of the hand-over): UTF-8 as it
// reads. Bytes that are no valid UTF-8 are not read with replacement characters: every byte
// from 0x80 on then stays as a lone surrogate (U+DC00 + byte), which no reader of links takes.
QString linkFromBytes(const QByteArray& bytes);
// The bytes of such a text again.
QByteArray bytesOfLink(const QString& link);

// One program per user. The first instance listens on a socket in a folder that only this user
// can own: $XDG_RUNTIME_DIR, else a folder of its own under the user's cache folder. A later
// start hands its links to it there and quits.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  struct ListenError {
    enum class Kind {
      AnotherInstance,  // one answers on the socket
      NoPrivateFolder,  // no folder of this user's alone to listen in; the description says why
      CannotListen,     // the socket could not be made
    };
    Kind kind;
    QString description;
  };

  // The socket of the program named `name` ("quenby") for this user; empty when the user has
  // no folder for it at all.
  static QString socketPath(const QString& name = QStringLiteral("quenby"));
  // The socket's folder, made when missing (mode 0700), once it is this user's alone; otherwise
  // a plain sentence saying what is wrong with it.
  static std::expected<QString, QString> socketFolder(const QString& name = QStringLiteral("quenby"));

  explicit SingleInstance(QString name = QStringLiteral("quenby"), QObject* parent = nullptr);

  // Whether an instance answers on the socket.
  static bool isRunning(const QString& name = QStringLiteral("quenby"), int timeoutMs = 1000);
  // Whether the links fit into one hand-over (64 KB); a running instance drops longer ones.
  static bool fitsHandOver(const QStringList& links);
  // Hands the links to the running instance, each as its exact text; false when
  // none answered or they do not fit.
  static bool sendToRunning(const QStringList& links, const QString& name = QStringLiteral("quenby"),
                            int timeoutMs = 2000);

  // Becomes the listening instance, unless another instance holds the socket or there is no
  // private folder for it. A socket left behind by a crashed instance is taken over.
  std::expected<void, ListenError> listen();
  bool isListening() const { return server_.isListening(); }

  // Only links that begin with this scheme and ":" (as written) are passed on, well-formed or
  // not: the receiver decides what to make of them. Others are dropped with a warning.
  void setAcceptedScheme(const QString& scheme) { scheme_ = scheme; }
  // How long a connection may stay open (a few seconds unless a test shortens it).
  void setIdleTimeoutForTesting(int milliseconds) { idleMs_ = milliseconds; }

 Q_SIGNALS:
  // The links as their senders wrote them.
  void linksReceived(const QStringList& links);

 private:
  void readFrom(class QLocalSocket* socket);

  QString name_;
  QString scheme_ = QStringLiteral("qnby");
  int idleMs_;
  QLocalServer server_;
};

}  // namespace ui
