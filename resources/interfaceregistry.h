#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

namespace resources {

// Interface layouts loaded by name. Each subsystem registers a factory for the
// pages, controllers and views it owns under the storyboard and identifier the
// loaders ask for: ("Main", "PopoverViewController"), ("Preferences", "General"),
// and nibs with an empty storyboard: ("", "TableView").
class InterfaceRegistry {
 public:
  using Factory = std::function<QObject*(QObject* parent)>;
  using WidgetFactory = std::function<QWidget*(QWidget* parent)>;

  static InterfaceRegistry& shared();

  // A second registration under the same name replaces the first.
  void registerFactory(const QString& storyboard, const QString& identifier, Factory factory);
  void registerWidget(const QString& storyboard, const QString& identifier, WidgetFactory factory);
  void unregister(const QString& storyboard, const QString& identifier);
  bool contains(const QString& storyboard, const QString& identifier) const;

  // A new object made by the registered factory; nullptr with a warning when the
  // name is unknown. A widget factory is handed the parent only if it is a widget.
  QObject* instantiate(const QString& storyboard, const QString& identifier, QObject* parent = nullptr) const;

  // The same, as a T; an object of another type is deleted and gives nullptr.
  template <typename T>
  T* instantiate(const QString& storyboard, const QString& identifier, QObject* parent = nullptr) const {
    QObject* object = instantiate(storyboard, identifier, parent);
    if (T* typed = qobject_cast<T*>(object)) return typed;
    if (object) reportWrongType(storyboard, identifier, object, T::staticMetaObject.className());
    return nullptr;
  }

 private:
  using Key = std::pair<QString, QString>;
  static void reportWrongType(const QString& storyboard, const QString& identifier, QObject* object,
                              const char* expected);

  mutable QMutex mutex_;
  QHash<Key, Factory> factories_;
};

}  // namespace resources
