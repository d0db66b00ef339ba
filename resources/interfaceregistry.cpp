/*
 * Keeps one process-wide table from a storyboard and identifier pair to the factory that builds
 * the object. Subsystems register under a name, and loaders later ask for a new object by that
 * name. Each access to the table takes the mutex, but factories run after it is released.
 */
#include "resources/interfaceregistry.h"

#include <QDebug>

namespace resources {

InterfaceRegistry& InterfaceRegistry::shared() {
  static InterfaceRegistry registry;
  return registry;
}

void InterfaceRegistry::registerFactory(const QString& storyboard, const QString& identifier,
                                        Factory factory) {
  QMutexLocker lock(&mutex_);
  factories_.insert({storyboard, identifier}, std::move(factory));
}

void InterfaceRegistry::registerWidget(const QString& storyboard, const QString& identifier,
                                       WidgetFactory factory) {
  // Wrapped so that widget factories fit the same table; a parent that is no widget reaches the
  // factory as null.
  registerFactory(storyboard, identifier, [factory = std::move(factory)](QObject* parent) -> QObject* {
    return factory(qobject_cast<QWidget*>(parent));
  });
}

void InterfaceRegistry::unregister(const QString& storyboard, const QString& identifier) {
  QMutexLocker lock(&mutex_);
  factories_.remove({storyboard, identifier});
}

bool InterfaceRegistry::contains(const QString& storyboard, const QString& identifier) const {
  QMutexLocker lock(&mutex_);
  return factories_.contains({storyboard, identifier});
}

QObject* InterfaceRegistry::instantiate(const QString& storyboard, const QString& identifier,
                                        QObject* parent) const {
  Factory factory;
  {
    QMutexLocker lock(&mutex_);
    // Copies the factory, so it stays callable if another thread replaces or removes the entry
    // meanwhile. An unknown name yields an empty function.
    factory = factories_.value({storyboard, identifier});
  }
  // Called outside the lock: a factory may instantiate the views it contains.
  if (!factory) {
    qWarning() << "InterfaceRegistry: nothing registered as" << storyboard << "/" << identifier;
    return nullptr;
  }
  return factory(parent);
}

void InterfaceRegistry::reportWrongType(const QString& storyboard, const QString& identifier, QObject* object,
                                        const char* expected) {
  qWarning() << "InterfaceRegistry:" << storyboard << "/" << identifier << "made a"
             << object->metaObject()->className() << "where a" << expected << "was expected";
  // The caller gets nullptr and could not free the object itself. The warning above reads its
  // class name, so it must come first.
  delete object;
}

}  // namespace resources
