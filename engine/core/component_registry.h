#pragma once
// Component types by name, so that scene documents can create them and templates can be cloned.
#include <QHash>
#include <QMetaObject>
#include <QString>

namespace engine {

class Component;

class ComponentRegistry {
 public:
  using Factory = Component* (*)();

  // Registers T under `name` (default: its class name without namespaces). Registering another
  // type under a taken name is refused and logged.
  template <class T>
  static void Register(const QString& name = {}) {
    Add(name.isEmpty() ? ShortName(&T::staticMetaObject) : name, &T::staticMetaObject,
        [] { return static_cast<Component*>(new T()); });
  }
  // Registers T under its class name unless T is known already.
  template <class T>
  static void Ensure() {
    if (!Contains(&T::staticMetaObject)) Register<T>();
  }

  static Component* Create(const QString& name);  // none for an unknown name
  static Component* Create(const QMetaObject* type);
  static const QMetaObject* MetaObject(const QString& name);
  static QString NameOf(const QMetaObject* type);  // empty when not registered
  static bool Contains(const QMetaObject* type);
  static QString ShortName(const QMetaObject* type);

 private:
  static void Add(const QString& name, const QMetaObject* type, Factory factory);
};

}  // namespace engine
