#pragma once
// Enum properties that scripts and documents write take only the enum's own values. A script
// number reaches the property's setter as it is; so each such enum has `int` as its underlying
// type (any number is then an object of it, not undefined behaviour), and the setter keeps its
// old value when the new one names no member.
#include <QDebug>
#include <QMetaEnum>

namespace engine {

template <class E>
bool IsEnumValue(E v) {
  return QMetaEnum::fromType<E>().valueToKey(int(v)) != nullptr;
}

// True when `v` is one of E's values; otherwise logs that `property` ignores it.
template <class E>
bool AcceptEnum(E v, const char* property) {
  if (IsEnumValue(v)) return true;
  qWarning().noquote() << property << "ignores" << int(v) << "- not a value of" << QMetaEnum::fromType<E>().name();
  return false;
}

}  // namespace engine
