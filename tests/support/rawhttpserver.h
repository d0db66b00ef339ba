#pragma once
// A server on 127.0.0.1 that answers each request by writing to the socket on a timer, for
// answers no well-behaved server sends: one that drips a byte now and then, one that never
// ends.

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

namespace testsupport {

class RawHttpServer : public QObject {
 public:
  // Writes the next part of an answer; false ends it and closes the connection.
  using Writer = std::function<bool(QTcpSocket& socket, int tick)>;

  RawHttpServer(int intervalMs, Writer writer) : intervalMs_(intervalMs), writer_(std::move(writer)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }

  QString address() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }

  // Headers, then one byte every `intervalMs`, never reaching the length they announce.
  static Writer drip() {
    return [](QTcpSocket& socket, int tick) {
      if (tick == 0)
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
      socket.write(" ");
      return true;
    };
  }
  // A chunked answer of 64 KB chunks that never ends, as fast as it is read.
  static Writer endless() {
    return [](QTcpSocket& socket, int tick) {
      if (tick == 0)
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n");
      static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, '[') + "\r\n";
      while (socket.bytesToWrite() < 4 * chunk.size()) socket.write(chunk);
      return true;
    };
  }

 private:
  void serve(QTcpSocket* socket) {
    request_[socket] += socket->readAll();
    if (!request_[socket].contains("\r\n\r\n") || socket->property("serving").toBool()) return;
    request_.remove(socket);
    socket->setProperty("serving", true);
    auto* timer = new QTimer(socket);
    auto tick = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, tick] {
      if (socket->state() != QAbstractSocket::ConnectedState) return timer->stop();
      if (!writer_(*socket, (*tick)++)) {
        timer->stop();
        socket->disconnectFromHost();
      }
    });
    timer->start(intervalMs_);
  }

  QTcpServer server_;
  int intervalMs_;
  Writer writer_;
  QHash<QTcpSocket*, QByteArray> request_;
};

}  // namespace testsupport
