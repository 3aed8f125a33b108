/*
 * Keeps two lookups in step: name to type and factory, and type to the first name it was
 * registered under. Creating by type goes through that name to the same factory. Lookups of
 * unknown names or types give null or an empty string and log nothing.
 */
#include "engine/core/component_registry.h"

#include <QLoggingCategory>

#include "engine/core/component.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

namespace {
struct Entry {
  const QMetaObject* type;
  ComponentRegistry::Factory factory;
};
QHash<QString, Entry>& ByName() {
  // Built on first use, so registration from another file's static initialiser finds a ready
  // table.
  static QHash<QString, Entry> m;
  return m;
}
QHash<const QMetaObject*, QString>& ByType() {
  static QHash<const QMetaObject*, QString> m;
  return m;
}
}  // namespace

QString ComponentRegistry::ShortName(const QMetaObject* type) {
  const QString full = QString::fromLatin1(type->className());
  const qsizetype i = full.lastIndexOf(QLatin1String("::"));
  // "engine::BoxCollider2D" has its last "::" at 6, so the text from 8 on, "BoxCollider2D", is the
  // name.
  return i < 0 ? full : full.mid(i + 2);
}

void ComponentRegistry::Add(const QString& name, const QMetaObject* type, Factory factory) {
  auto it = ByName().find(name);
  if (it != ByName().end()) {
    if (it->type != type)
      qCCritical(lcNode) << "component name" << name << "is taken by" << it->type->className()
                         << "; not registering" << type->className();
    // Repeating the same registration is silently accepted; a refused type is left out of both
    // tables.
    return;
  }
  ByName().insert(name, {type, factory});
  // A type may have several names that create it, but NameOf keeps returning the first.
  if (!ByType().contains(type)) ByType().insert(type, name);
}

Component* ComponentRegistry::Create(const QString& name) {
  auto it = ByName().find(name);
  return it == ByName().end() ? nullptr : it->factory();
}

Component* ComponentRegistry::Create(const QMetaObject* type) {
  auto it = ByType().find(type);
  return it == ByType().end() ? nullptr : Create(*it);
}

const QMetaObject* ComponentRegistry::MetaObject(const QString& name) {
  auto it = ByName().find(name);
  return it == ByName().end() ? nullptr : it->type;
}

QString ComponentRegistry::NameOf(const QMetaObject* type) { return ByType().value(type); }
bool ComponentRegistry::Contains(const QMetaObject* type) { return ByType().contains(type); }

}  // namespace engine
