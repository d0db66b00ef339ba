/*
 * Keeps observers in one mutex-guarded list and hands each posted notification to those with
 * exactly its name, on the queue each chose.
 */
#include "platform/foundation/notificationcenter.h"

#include "platform/foundation/dispatch.h"

namespace foundation {

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Queue queue, Block block) {
  std::lock_guard lock(mutex_);
  const Token token = next_++;
  observers_.push_back({token, name, queue, std::make_shared<Block>(std::move(block))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
  // Matches are copied and the lock released before a block runs, so a block may add or remove
  // observers or post again without deadlock. An observer removed in the meantime can still be
  // called.
  std::vector<Observer> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_)
      if (o.name == name) matching.push_back(o);
  }
  const Notification note{name, userInfo};
  for (const auto& o : matching) {
    switch (o.queue) {
      case Queue::Posting:
        (*o.block)(note);
        break;
      case Queue::Main:
        // The closure shares the block and copies the note, so both outlive this call.
        dispatch::mainAsync([b = o.block, note] { (*b)(note); });
        break;
      case Queue::Global:
        dispatch::globalAsync([b = o.block, note] { (*b)(note); });
        break;
    }
  }
}

}  // namespace foundation
