/*
 * Each connection serves one request: bytes gather until the blank line that ends the headers, the
 * request is logged, the handler picks an Answer, and the connection closes after the reply.
 * Everything runs on the event loop of the object's thread, so a test must keep that loop running
 * while it waits. Requests are counted before the handler is asked, so silent and 404 answers
 * count too.
 */
#pragma once
// A small HTTP server on 127.0.0.1 standing in for the web map services: it answers
// recorded bodies by path and counts what it was asked.

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace testsupport {

class HttpStandIn : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool silent = false;  // never answers: for time-outs
  };
  // Picks the answer for a request path (without query) and its query.
  using Handler = std::function<Answer(const QString& path, const QUrlQuery& query)>;

  HttpStandIn() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // With no port given the system picks a free one, which address() reports.
    server_.listen(QHostAddress::LocalHost);
  }

  QString address() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  int hits(const QString& path) const { return hits_.value(path); }
  int totalHits() const { return total_; }
  const QList<QUrl>& requests() const { return requests_; }
  const QByteArray& lastUserAgent() const { return userAgent_; }
  // Stops listening: later requests find nobody (offline).
  void close() { server_.close(); }

 private:
  void serve(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // The headers are still incomplete; the next readyRead adds to the same buffer.
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Ends the life of what `buffer` refers to, so the lines are copied out first and `buffer`
    // must not be used below.
    buffers_.remove(socket);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // The name is matched in lower case but the value is cut from the original line, after the 11
    // characters of "user-agent:". A request without this header leaves the previous value in
    // place.
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("user-agent:")) userAgent_ = line.mid(11).trimmed();
    // For "GET /a?b=1 HTTP/1.1" this is "/a?b=1": the hit is counted under "/a", and the handler
    // gets the query separately.
    const QUrl url = QUrl::fromEncoded(requestLine.value(1));
    requests_ << url;
    ++hits_[url.path()];
    ++total_;
    const Answer answer = handler_ ? handler_(url.path(), QUrlQuery(url)) : Answer{404, "{}"};
    // The socket stays open, so the client runs into its own time-out instead of seeing a closed
    // connection.
    if (answer.silent) return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) +
                       " X\r\nContent-Type: " + answer.contentType +
                       "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                       "\r\nConnection: close\r\n\r\n" + answer.body;
    socket->write(reply);
    // Closes only once the reply has been written out.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  Handler handler_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QHash<QString, int> hits_;
  int total_ = 0;
  QList<QUrl> requests_;
  QByteArray userAgent_;
};

}  // namespace testsupport
