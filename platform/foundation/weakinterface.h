#pragma once

#include <QObject>
#include <QPointer>

// A non-owning pointer to an interface; when the implementer is also a QObject
// it reads as null once that object is destroyed.
template <typename T>
class WeakInterface {
 public:
  WeakInterface() = default;
  WeakInterface(T* target) { *this = target; }  // NOLINT: plain assignment reads best at call sites
  WeakInterface& operator=(T* target) {
    target_ = target;
    object_ = dynamic_cast<QObject*>(target);
    isObject_ = object_ != nullptr;
    return *this;
  }
  T* get() const { return isObject_ && !object_ ? nullptr : target_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* target_ = nullptr;
  QPointer<QObject> object_;
  bool isObject_ = false;
};
