#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

struct Notification {
  QString name;
  QVariantMap userInfo;
};

// Named notifications. An observer chooses where its block runs: on the posting
// thread, on the main queue or on the global queue.
class NotificationCenter {
 public:
  enum class Queue { Posting, Main, Global };
  using Token = quint64;
  using Block = std::function<void(const Notification&)>;

  static NotificationCenter& shared();

  Token addObserver(const QString& name, Queue queue, Block block);
  void removeObserver(Token token);
  void post(const QString& name, const QVariantMap& userInfo = {});

 private:
  struct Observer {
    Token token;
    QString name;
    Queue queue;
    std::shared_ptr<Block> block;
  };
  std::mutex mutex_;
  std::vector<Observer> observers_;
  Token next_ = 1;
};

}  // namespace foundation
