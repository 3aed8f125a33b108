/*
 * Turns JSON documents into node trees and back, and clones live trees. Text is checked for
 * nesting and parsed, then a builder makes the nodes and components with their plain values and
 * resolves the references between them last, once each possible target exists. A prefab is built
 * by a builder of its own, so its references stay within its own document. Saving walks the tree
 * the other way and leaves out transform and property values that equal the defaults. Cloning
 * copies the tree first and the properties second, sending pointers into the original tree to the
 * copies.
 */
#include "engine/core/scene_document.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <cmath>
#include <limits>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

Q_DECLARE_LOGGING_CATEGORY(lcNode)

namespace engine {

using NodeList = QList<Node*>;

QString SceneError::text() const {
  QString t = document;
  if (!nodePath.isEmpty()) t += QStringLiteral(": ") + nodePath;
  return t + QStringLiteral(": ") + message;
}

namespace {

const QSet<QString>& NodeKeys() {
  static const QSet<QString> keys{"name", "active", "anchorMin", "anchorMax", "pivot", "position", "size",
                                  "z", "rotation", "scale", "components", "children", "prefab"};
  return keys;
}

// How deeply a document file may nest its arrays and objects, and how deeply its nodes may nest,
// prefabs included. Real documents stay far below both; the limits keep hostile ones from
// exhausting the stack of everything that walks a document or a node tree.
constexpr int kMaxJsonDepth = 100;
constexpr int kMaxNodeDepth = 64;

// True when no array or object of `json` opens more than `limit` levels deep (strings skipped).
bool NestsWithin(const QByteArray& json, int limit) {
  int depth = 0;
  bool inString = false;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char ch = json[i];
    if (inString) {
      // Skips the escaped character as well, so that \" does not count as the end of the string
      // and brackets after it stay text.
      if (ch == '\\') ++i;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > limit) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

bool IsObjectPointer(QMetaType t) { return t.flags() & QMetaType::PointerToQObject; }

// A float: finite and within float range. A larger number would become infinity, which a saved
// document cannot hold.
bool ToFloat(const QJsonValue& v, float& out, QString& err) {
  const double d = v.toDouble();
  if (!v.isDouble() || !std::isfinite(d)) {
    err = QStringLiteral("expected a number");
    return false;
  }
  if (std::fabs(d) > double(std::numeric_limits<float>::max())) {
    err = QStringLiteral("%1 is beyond the range of a float").arg(d);
    return false;
  }
  out = float(d);
  return true;
}

// A whole number within [lo, hi].
bool ToWhole(const QJsonValue& v, double lo, double hi, double& out, QString& err) {
  // 2.0 passes and 2.5 does not, since floor must leave the value as it is. Callers pass bounds
  // that fit their target type, so their cast of the result cannot overflow.
  const double d = v.toDouble();
  if (!v.isDouble() || d != std::floor(d) || d < lo || d > hi) {
    err = QStringLiteral("expected a whole number in range");
    return false;
  }
  out = d;
  return true;
}

// Slots past the end of a short array keep what the caller put there, so whoever allows fewer than
// maxCount numbers must set the defaults first. On failure, slots before the bad element are
// already overwritten.
bool ReadFloats(const QJsonValue& v, int minCount, int maxCount, float* out, QString& err) {
  if (!v.isArray()) {
    err = QStringLiteral("expected an array of %1 numbers").arg(minCount);
    return false;
  }
  const QJsonArray a = v.toArray();
  if (a.size() < minCount || a.size() > maxCount) {
    err = minCount == maxCount ? QStringLiteral("expected %1 numbers").arg(minCount)
                               : QStringLiteral("expected %1 to %2 numbers").arg(minCount).arg(maxCount);
    return false;
  }
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!ToFloat(a[i], out[i], err)) return false;
  return true;
}

bool ParseColor(const QJsonValue& v, Color& c, QString& err) {
  if (v.isString()) {
    QString s = v.toString();
    bool ok = s.startsWith(QLatin1Char('#')) && (s.size() == 7 || s.size() == 9);
    const uint n = ok ? s.mid(1).toUInt(&ok, 16) : 0;
    if (!ok) {
      err = QStringLiteral("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      return false;
    }
    // Eight digits carry alpha in the lowest byte, which the shift drops: "#FF800080" gives n =
    // 0xFF800080, rgb = 0xFF8000 and alpha 128/255, about 0.5. Six digits are the colour itself,
    // with alpha 1.
    const bool alpha = s.size() == 9;
    const uint rgb = alpha ? n >> 8 : n;
    c = Color(((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f,
              alpha ? (n & 255) / 255.f : 1.f);
    return true;
  }
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(v, 3, 4, f, err)) return false;
  c = Color(f[0], f[1], f[2], f[3]);
  return true;
}

// Converts a document value to the property's type. References are not handled here.
bool FromJson(const QJsonValue& v, const QMetaProperty& prop, QVariant& out, QString& err) {
  // A case that does not match the value breaks out of the switch and ends at the general message
  // at the bottom; a converter that has set its own message returns at once. `out` is written only
  // on success.
  const QMetaType t = prop.metaType();
  if (prop.isEnumType()) {
    const QMetaEnum e = prop.enumerator();
    if (v.isString()) {
      bool ok = false;
      const int value = e.keyToValue(v.toString().toLatin1().constData(), &ok);
      if (!ok) {
        err = QStringLiteral("\"%1\" is not a value of %2").arg(v.toString(), QString::fromLatin1(e.name()));
        return false;
      }
      out = value;
      return true;
    }
    // A number only as the value of one of the enumerators: any other would leave the property
    // holding no value of its type.
    double d = 0;
    if (v.isDouble() && ToWhole(v, INT_MIN, INT_MAX, d, err) && e.valueToKey(int(d))) {
      out = int(d);
      return true;
    }
    err = v.isDouble() ? QStringLiteral("%1 is not a value of %2").arg(v.toDouble()).arg(QString::fromLatin1(e.name()))
                       : QStringLiteral("expected a name of %1").arg(QString::fromLatin1(e.name()));
    return false;
  }
  switch (t.id()) {
    case QMetaType::Bool:
      if (!v.isBool()) break;
      out = v.toBool();
      return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
      if (!v.isDouble()) break;
      // Beyond 2^53 (9007199254740992) a double no longer holds every whole number, so a 64-bit
      // property takes just the range in which the document's number is exact.
      const double lo = t.id() == QMetaType::UInt ? 0 : t.id() == QMetaType::Int ? double(INT_MIN) : -9.007199254740992e15;
      const double hi = t.id() == QMetaType::UInt ? double(UINT_MAX) : t.id() == QMetaType::Int ? double(INT_MAX) : 9.007199254740992e15;
      double d = 0;
      if (!ToWhole(v, lo, hi, d, err)) return false;
      if (t.id() == QMetaType::Int) out = int(d);
      else if (t.id() == QMetaType::UInt) out = uint(d);
      else out = qlonglong(d);
      return true;
    }
    case QMetaType::Float: {
      if (!v.isDouble()) break;
      float f = 0;
      if (!ToFloat(v, f, err)) return false;
      out = f;
      return true;
    }
    case QMetaType::Double:
      if (!v.isDouble() || !std::isfinite(v.toDouble())) break;
      out = v.toDouble();
      return true;
    case QMetaType::QString:
      if (!v.isString()) break;
      out = v.toString();
      return true;
    case QMetaType::QStringList: {
      if (!v.isArray()) break;
      QStringList l;
      for (const auto& e : v.toArray()) {
        if (!e.isString()) {
          err = QStringLiteral("expected an array of texts");
          return false;
        }
        l << e.toString();
      }
      out = l;
      return true;
    }
    case QMetaType::QVariantMap:
      if (!v.isObject()) break;
      out = v.toObject().toVariantMap();
      return true;
    case QMetaType::QVariantList:
      if (!v.isArray()) break;
      out = v.toArray().toVariantList();
      return true;
    default:
      break;
  }
  if (t == QMetaType::fromType<Vec2>()) {
    float f[2];
    if (!ReadFloats(v, 2, 2, f, err)) return false;
    out = QVariant::fromValue(Vec2(f[0], f[1]));
    return true;
  }
  if (t == QMetaType::fromType<Vec3>()) {
    // The z of a two-number vector: [3, 4] becomes (3, 4, 0). A node's "scale" has its own default
    // of 1, set in ApplyTransform.
    float f[3] = {0, 0, 0};
    if (!ReadFloats(v, 2, 3, f, err)) return false;
    out = QVariant::fromValue(Vec3(f[0], f[1], f[2]));
    return true;
  }
  if (t == QMetaType::fromType<Rect>()) {
    float f[4];
    if (!ReadFloats(v, 4, 4, f, err)) return false;
    out = QVariant::fromValue(Rect(f[0], f[1], f[2], f[3]));
    return true;
  }
  if (t == QMetaType::fromType<Color>()) {
    Color c;
    if (!ParseColor(v, c, err)) return false;
    out = QVariant::fromValue(c);
    return true;
  }
  if (t == QMetaType::fromType<QList<float>>() || t == QMetaType::fromType<QList<int>>()) {
    if (!v.isArray()) {
      err = QStringLiteral("expected an array of numbers");
      return false;
    }
    const bool floats = t == QMetaType::fromType<QList<float>>();
    QList<float> fl;
    QList<int> il;
    for (const auto& e : v.toArray()) {
      float f = 0;
      double d = 0;
      if (floats ? !ToFloat(e, f, err) : !ToWhole(e, INT_MIN, INT_MAX, d, err)) return false;
      if (floats) fl << f;
      else il << int(d);
    }
    out = floats ? QVariant::fromValue(fl) : QVariant::fromValue(il);
    return true;
  }
  if (err.isEmpty())
    err = QStringLiteral("a value of this kind does not fit a property of type %1").arg(QString::fromLatin1(t.name()));
  return false;
}

// Writes the forms that FromJson reads: an enumerator by name, and vectors, rectangles and colours
// as arrays of numbers. A colour comes out as four floats even when the document had "#RRGGBB",
// because the property does not keep how it was written.
QJsonValue ToJson(const QVariant& v, const QMetaProperty& prop) {
  const QMetaType t = prop.metaType();
  if (prop.isEnumType()) {
    const char* key = prop.enumerator().valueToKey(v.toInt());
    return key ? QJsonValue(QString::fromLatin1(key)) : QJsonValue(v.toInt());
  }
  auto arr = [](std::initializer_list<float> fs) {
    QJsonArray a;
    for (float f : fs) a.append(double(f));
    return a;
  };
  if (t == QMetaType::fromType<Vec2>()) { auto x = v.value<Vec2>(); return arr({x.x, x.y}); }
  if (t == QMetaType::fromType<Vec3>()) { auto x = v.value<Vec3>(); return arr({x.x, x.y, x.z}); }
  if (t == QMetaType::fromType<Rect>()) { auto x = v.value<Rect>(); return arr({x.x, x.y, x.width, x.height}); }
  if (t == QMetaType::fromType<Color>()) { auto x = v.value<Color>(); return arr({x.r, x.g, x.b, x.a}); }
  if (t == QMetaType::fromType<QList<float>>()) {
    QJsonArray a;
    for (float f : v.value<QList<float>>()) a.append(double(f));
    return a;
  }
  if (t == QMetaType::fromType<QList<int>>()) {
    QJsonArray a;
    for (int i : v.value<QList<int>>()) a.append(i);
    return a;
  }
  if (t.id() == QMetaType::Float) return double(v.toFloat());
  return QJsonValue::fromVariant(v);
}

// Writes a pointer into an object-pointer property of the exact type it declares.
bool WriteObject(const QMetaProperty& prop, QObject* target, QObject* value) {
  // The value is handed over as a QVariant of the declared pointer type, built from the address of
  // the pointer. The class is checked first because the QVariant takes the pointer as it is,
  // without a cast. Null skips the check.
  const QMetaType t = prop.metaType();
  if (value && t.metaObject() && !value->metaObject()->inherits(t.metaObject())) return false;
  return prop.write(target, QVariant(t, &value));
}

// constData is the address of the pointer stored in the QVariant, hence the extra level of
// indirection. moc needs QObject to be the first base of a class, so the stored pointer can be
// read as a QObject*.
QObject* ReadObject(const QMetaProperty& prop, const QObject* source) {
  const QVariant v = prop.read(source);
  return v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
}

// Indexes below this one belong to QObject itself (objectName), which documents neither set nor
// save. A lookup that finds nothing gives -1 and so falls below it too.
int FirstOwnProperty() { return QObject::staticMetaObject.propertyCount(); }

// Builds a single document: the references it gathers are not reset afterwards, so each document
// needs a builder of its own.
class Builder {
 public:
  // `prefabDepth` counts the prefabs this document is built inside; `nodeDepth` is how deep in
  // the whole tree its roots stand.
  Builder(QString document, int prefabDepth, int nodeDepth, const SceneDocument::TypeFilter* allow)
      : document_(std::move(document)), prefabDepth_(prefabDepth), nodeDepth_(nodeDepth), allow_(allow) {}

  // Hands the finished roots to the caller, who owns them. On failure it deletes everything in
  // `roots` and empties it, including nodes that were there before the call, so the list must come
  // in empty.
  bool BuildAll(const QJsonArray& nodes, std::vector<Node*>& roots) {
    for (const auto& v : nodes) {
      Node* n = BuildNode(v, nullptr, QString(), nodeDepth_);
      if (!n) return Fail(roots);
      roots.push_back(n);
    }
    // Set after the loop, so that a reference in the first root can name a node in the last.
    roots_ = roots;
    if (!ResolveRefs()) return Fail(roots);
    return true;
  }

  SceneError error;

 private:
  struct Ref {
    QPointer<Component> component;
    QMetaProperty prop;
    QJsonValue value;
    QString nodePath;
  };

  bool Fail(std::vector<Node*>& roots) {
    for (Node* r : roots) delete r;
    roots.clear();
    for (Node* n : orphans_) delete n;
    orphans_.clear();
    return false;
  }

  // Keeps the first message, which is the one closest to the cause, while callers further out
  // unwind. Returns false so that a caller can report and fail in one statement.
  bool Error(const QString& path, const QString& message) {
    if (error.message.isEmpty()) error = {document_, path, message};
    return false;
  }

  // A key that is absent leaves the node's value alone. On a prefab instance that is the value
  // from the prefab, so the keys written next to "prefab" act as overrides.
  bool ApplyTransform(Node* n, const QJsonObject& o, const QString& path) {
    float f[3];
    QString err;
    auto vec2 = [&](const char* key, void (Node::*set)(Vec2)) {
      if (!o.contains(QLatin1String(key))) return true;
      if (!ReadFloats(o[QLatin1String(key)], 2, 2, f, err))
        return Error(path, QStringLiteral("\"%1\": %2").arg(QLatin1String(key), err));
      (n->*set)(Vec2(f[0], f[1]));
      return true;
    };
    if (!vec2("anchorMin", &Node::setAnchorMin) || !vec2("anchorMax", &Node::setAnchorMax) ||
        !vec2("pivot", &Node::setPivot) || !vec2("position", &Node::setAnchoredPosition) ||
        !vec2("size", &Node::setSizeDelta))
      return false;
    auto number = [&](const char* key, void (Node::*set)(float)) {
      if (!o.contains(QLatin1String(key))) return true;
      float value = 0;
      if (!ToFloat(o[QLatin1String(key)], value, err))
        return Error(path, QStringLiteral("\"%1\": %2").arg(QLatin1String(key), err));
      (n->*set)(value);
      return true;
    };
    if (!number("z", &Node::setLocalZ) || !number("rotation", &Node::setLocalRotation)) return false;
    if (o.contains(QLatin1String("scale"))) {
      // f is shared with the vectors above, so the z of a two-number scale is set anew: [2, 2]
      // gives (2, 2, 1).
      f[2] = 1;
      if (!ReadFloats(o[QLatin1String("scale")], 2, 3, f, err))
        return Error(path, QStringLiteral("\"scale\": %1").arg(err));
      n->setLocalScale(Vec3(f[0], f[1], f[2]));
    }
    if (o.contains(QLatin1String("active"))) {
      if (!o[QLatin1String("active")].isBool()) return Error(path, QStringLiteral("\"active\": expected true or false"));
      n->SetActive(o[QLatin1String("active")].toBool());
    }
    return true;
  }

  // Checks the object, makes the node, attaches it, and then applies transform, components and
  // children in that order. Null means failure, with the error recorded. A prefab's own components
  // and children exist by then, so those listed here are added to them.
  Node* BuildNode(const QJsonValue& value, Node* parent, const QString& parentPath, int depth) {
    if (depth >= kMaxNodeDepth) {
      Error(parentPath, QStringLiteral("nodes nest deeper than %1 levels").arg(kMaxNodeDepth));
      return nullptr;
    }
    if (!value.isObject()) {
      Error(parentPath, QStringLiteral("a node must be an object"));
      return nullptr;
    }
    const QJsonObject o = value.toObject();
    const QJsonValue nameValue = o[QLatin1String("name")];
    if (!nameValue.isUndefined() && !nameValue.isString()) {
      Error(parentPath, QStringLiteral("a node's \"name\" must be a text"));
      return nullptr;
    }
    QString name = nameValue.toString();
    if (name.contains(QLatin1Char('/'))) {
      // "/" separates the names of a reference path, which could never reach this node.
      Error(parentPath, QStringLiteral("a node's \"name\" must not contain \"/\": \"%1\"").arg(name));
      return nullptr;
    }
    const QString path = parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!NodeKeys().contains(it.key())) {
        Error(path, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        return nullptr;
      }

    Node* n = nullptr;
    if (o.contains(QLatin1String("prefab"))) {
      // The prefab's root stands in for this node, so it is built at the same depth and not one
      // deeper.
      n = BuildPrefab(o[QLatin1String("prefab")], path, depth);
      if (!n) return nullptr;
      // Renaming comes after the prefab's own references are resolved, so they still name its root
      // as its file does; references in this document must use the new name.
      if (!name.isEmpty()) n->setName(name);
    } else {
      if (name.isEmpty()) {
        Error(parentPath, QStringLiteral("a node needs a \"name\""));
        return nullptr;
      }
      n = new Node(name);
    }
    if (parent) n->SetParent(parent);
    else orphans_.push_back(n);
    // Only a call without a parent deletes its node. A nested one returns null and leaves its node
    // attached, so that it is not deleted twice.
    auto fail = [&]() -> Node* {
      if (!parent) {
        std::erase(orphans_, n);
        delete n;
      }
      return nullptr;
    };
    if (!ApplyTransform(n, o, path)) return fail();

    const QJsonValue comps = o[QLatin1String("components")];
    if (!comps.isUndefined()) {
      if (!comps.isArray()) {
        Error(path, QStringLiteral("\"components\" must be an array"));
        return fail();
      }
      for (const auto& cv : comps.toArray())
        if (!BuildComponent(n, cv, path)) return fail();
    }
    const QJsonValue kids = o[QLatin1String("children")];
    if (!kids.isUndefined()) {
      if (!kids.isArray()) {
        Error(path, QStringLiteral("\"children\" must be an array"));
        return fail();
      }
      for (const auto& kv : kids.toArray())
        if (!BuildNode(kv, n, path, depth + 1)) return fail();
    }
    if (!parent) std::erase(orphans_, n);
    return n;
  }

  // Reads and builds the prefab with a nested builder and gives its one root, which the caller
  // then owns. The file is read again for each use, as the cache in InstantiatePrefab holds just
  // the documents asked for there.
  Node* BuildPrefab(const QJsonValue& v, const QString& path, int depth) {
    if (!v.isString() || v.toString().isEmpty()) {
      Error(path, QStringLiteral("\"prefab\" must be a resource path"));
      return nullptr;
    }
    // The outermost document has prefabDepth_ 0 and each prefab one more than the document that
    // uses it. A prefab that contains itself is thus stopped at depth 17 at the latest, where the
    // next one is refused.
    if (prefabDepth_ > 16) {
      Error(path, QStringLiteral("prefabs nest too deeply (a prefab that contains itself?)"));
      return nullptr;
    }
    QJsonObject doc;
    SceneError readError;
    const QString file = Application::assetsPath() + QLatin1Char('/') + v.toString() + QStringLiteral(".json");
    if (!SceneDocument::Read(file, doc, readError)) {
      Error(path, QStringLiteral("prefab \"%1\": %2").arg(v.toString(), readError.message));
      return nullptr;
    }
    // The inner builder goes on counting from this node's depth and applies the same type filter,
    // so both rules hold across prefab borders.
    Builder inner(v.toString() + QStringLiteral(".json"), prefabDepth_ + 1, depth, allow_);
    std::vector<Node*> roots;
    if (!inner.BuildAll(doc[QLatin1String("nodes")].toArray(), roots)) {
      Error(path, QStringLiteral("prefab: %1").arg(inner.error.text()));
      return nullptr;
    }
    if (roots.size() != 1) {
      for (Node* r : roots) delete r;
      Error(path, QStringLiteral("prefab \"%1\" must hold exactly one root node").arg(v.toString()));
      return nullptr;
    }
    return roots.front();
  }

  bool BuildComponent(Node* n, const QJsonValue& cv, const QString& path) {
    if (!cv.isObject()) return Error(path, QStringLiteral("a component must be an object"));
    const QJsonObject co = cv.toObject();
    const QString type = co[QLatin1String("type")].toString();
    if (type.isEmpty()) return Error(path, QStringLiteral("a component needs a \"type\""));
    const QMetaObject* mo = ComponentRegistry::MetaObject(type);
    if (!mo) return Error(path, QStringLiteral("unknown component type \"%1\"").arg(type));
    // A null or empty filter allows all types. It is asked before Create, so no object of a
    // refused type is ever made.
    if (allow_ && *allow_ && !(*allow_)(type))
      return Error(path, QStringLiteral("component type \"%1\" is not allowed in this document").arg(type));
    Component* c = ComponentRegistry::Create(type);
    // Attached before its properties are set: when one is refused, nobody deletes the component
    // here, and it goes with the node.
    n->Attach(c);
    // QJsonObject iterates in key order, not in file order, so setters run alphabetically,
    // whatever order the document was written in.
    for (auto it = co.begin(); it != co.end(); ++it) {
      if (it.key() == QLatin1String("type")) continue;
      const int index = mo->indexOfProperty(it.key().toLatin1().constData());
      if (index < FirstOwnProperty())
        return Error(path, QStringLiteral("%1 has no property \"%2\"").arg(type, it.key()));
      const QMetaProperty prop = mo->property(index);
      if (!prop.isWritable()) return Error(path, QStringLiteral("%1.%2 cannot be set").arg(type, it.key()));
      const QMetaType t = prop.metaType();
      // The target may stand later in the document, so pointers wait for ResolveRefs. The setters
      // of plain values therefore run before any reference is set.
      if (IsObjectPointer(t) || t == QMetaType::fromType<NodeList>()) {
        refs_.push_back({c, prop, it.value(), path});
        continue;
      }
      QVariant value;
      QString err;
      if (!FromJson(it.value(), prop, value, err))
        return Error(path, QStringLiteral("%1.%2: %3").arg(type, it.key(), err));
      if (!prop.write(c, value)) return Error(path, QStringLiteral("%1.%2: the value was refused").arg(type, it.key()));
    }
    return true;
  }

  // Null is a result here, not only a failure: JSON null means "no node", so success is told by
  // `ok`. A path starts with the name of a root of this document, written as {"ref":
  // "Canvas/Skip"} or as the bare text "Canvas/Skip".
  Node* Resolve(const QJsonValue& v, const QString& nodePath, bool& ok) {
    ok = true;
    if (v.isNull()) return nullptr;
    QString p;
    if (v.isObject() && v.toObject()[QLatin1String("ref")].isString()) p = v.toObject()[QLatin1String("ref")].toString();
    else if (v.isString()) p = v.toString();
    else {
      ok = false;
      Error(nodePath, QStringLiteral("a reference must be {\"ref\": \"path\"}"));
      return nullptr;
    }
    const qsizetype slash = p.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? p : p.left(slash);
    for (Node* r : roots_) {
      if (r->name() != first) continue;
      Node* n = slash < 0 ? r : r->Find(QStringView(p).mid(slash + 1));
      if (n) return n;
    }
    ok = false;
    Error(nodePath, QStringLiteral("reference to \"%1\": no such node in the document").arg(p));
    return nullptr;
  }

  bool ResolveRefs() {
    for (Ref& r : refs_) {
      const QMetaType t = r.prop.metaType();
      const QString label = QStringLiteral("%1.%2").arg(ComponentRegistry::ShortName(r.component->metaObject()),
                                                         QString::fromLatin1(r.prop.name()));
      if (t == QMetaType::fromType<NodeList>()) {
        if (!r.value.isArray()) return Error(r.nodePath, label + QStringLiteral(": expected an array of references"));
        NodeList list;
        for (const auto& e : r.value.toArray()) {
          bool ok;
          Node* n = Resolve(e, r.nodePath, ok);
          if (!ok) return false;
          list << n;
        }
        r.prop.write(r.component, QVariant::fromValue(list));
        continue;
      }
      bool ok;
      Node* n = Resolve(r.value, r.nodePath, ok);
      if (!ok) return false;
      // The property's declared class decides what the path stands for: the node itself when it is
      // of that class, otherwise its component of that class. One path can thus serve a Node*
      // property and a property pointing to a component.
      QObject* target = n;
      if (n && t.metaObject() && !n->metaObject()->inherits(t.metaObject())) {
        target = n->GetComponent(t.metaObject());
        if (!target)
          return Error(r.nodePath, label + QStringLiteral(": \"%1\" has no %2").arg(n->path(), QString::fromLatin1(t.metaObject()->className())));
      }
      if (!WriteObject(r.prop, r.component, target)) return Error(r.nodePath, label + QStringLiteral(": the reference was refused"));
    }
    return true;
  }

  QString document_;
  int prefabDepth_;
  int nodeDepth_;
  const SceneDocument::TypeFilter* allow_;
  std::vector<Ref> refs_;
  std::vector<Node*> roots_;
  // Parentless nodes whose subtree is still being built. BuildNode takes a node out again when it
  // hands it over or deletes it, so that none is deleted twice.
  std::vector<Node*> orphans_;
};

// Gives the path to save for a node, or an empty one when the node is null or its topmost ancestor
// is not among the saved roots, since such a path could not be resolved on loading. The climb goes
// to the very top, so the saved roots must be parentless to be found.
QString RefPath(const Node* n, const std::vector<Node*>& roots) {
  if (!n) return {};
  const Node* r = n;
  while (r->parent()) r = r->parent();
  if (std::find(roots.begin(), roots.end(), r) == roots.end()) return {};
  return n->path();
}

// Writes a node with its whole subtree. Nodes that came from a prefab are written out in full, as
// nothing here writes a "prefab" key.
QJsonObject SaveNode(const Node* n, const std::vector<Node*>& roots) {
  QJsonObject o;
  o[QStringLiteral("name")] = n->name();
  if (!n->activeSelf()) o[QStringLiteral("active")] = false;
  auto vec = [](Vec2 v) { return QJsonArray{double(v.x), double(v.y)}; };
  // The values compared with here and below stand for those of a new Node: a key left out keeps
  // the new node's value on loading, so both must agree.
  if (!(n->anchorMin() == Vec2(0.5f, 0.5f))) o[QStringLiteral("anchorMin")] = vec(n->anchorMin());
  if (!(n->anchorMax() == Vec2(0.5f, 0.5f))) o[QStringLiteral("anchorMax")] = vec(n->anchorMax());
  if (!(n->pivot() == Vec2(0.5f, 0.5f))) o[QStringLiteral("pivot")] = vec(n->pivot());
  if (!(n->anchoredPosition() == Vec2())) o[QStringLiteral("position")] = vec(n->anchoredPosition());
  if (!(n->sizeDelta() == Vec2())) o[QStringLiteral("size")] = vec(n->sizeDelta());
  if (n->localZ() != 0) o[QStringLiteral("z")] = double(n->localZ());
  if (n->localRotation() != 0) o[QStringLiteral("rotation")] = double(n->localRotation());
  if (!(n->localScale() == Vec3(1, 1, 1)))
    o[QStringLiteral("scale")] = QJsonArray{double(n->localScale().x), double(n->localScale().y), double(n->localScale().z)};

  QJsonArray comps;
  for (const Component* c : n->components()) {
    if (c->destroyed()) continue;
    const QMetaObject* mo = c->metaObject();
    const QString type = ComponentRegistry::NameOf(mo);
    if (type.isEmpty()) {
      qCWarning(lcNode) << "not saving unregistered component" << mo->className() << "of" << n->path();
      continue;
    }
    // A new component of the same type supplies the defaults, so a plain property is written when
    // it differs from what loading would give it anyway.
    std::unique_ptr<Component> fresh(ComponentRegistry::Create(type));
    QJsonObject co;
    co[QStringLiteral("type")] = type;
    for (int i = FirstOwnProperty(); i < mo->propertyCount(); ++i) {
      const QMetaProperty p = mo->property(i);
      if (!p.isStored() || !p.isWritable()) continue;
      const QMetaType t = p.metaType();
      if (IsObjectPointer(t)) {
        QObject* obj = ReadObject(p, c);
        if (obj == ReadObject(p, fresh.get())) continue;
        const Node* target = qobject_cast<const Node*>(obj);
        if (!target)
          if (auto* comp = qobject_cast<const Component*>(obj)) target = comp->node();
        const QString path = RefPath(target, roots);
        if (!path.isEmpty()) co[QString::fromLatin1(p.name())] = QJsonObject{{QStringLiteral("ref"), path}};
        continue;
      }
      if (t == QMetaType::fromType<NodeList>()) {
        const NodeList list = p.read(c).value<NodeList>();
        if (list.isEmpty()) continue;
        QJsonArray a;
        for (Node* x : list) {
          const QString path = RefPath(x, roots);
          // Null keeps the place of an entry that cannot be saved: of three nodes with the second
          // outside the saved roots, the list becomes ref, null, ref, and the third keeps index 2.
          a.append(path.isEmpty() ? QJsonValue() : QJsonValue(QJsonObject{{QStringLiteral("ref"), path}}));
        }
        co[QString::fromLatin1(p.name())] = a;
        continue;
      }
      const QVariant v = p.read(c);
      if (v == p.read(fresh.get())) continue;
      co[QString::fromLatin1(p.name())] = ToJson(v, p);
    }
    comps.append(co);
  }
  if (!comps.isEmpty()) o[QStringLiteral("components")] = comps;
  QJsonArray kids;
  for (const Node* k : n->children())
    if (!k->destroyed()) kids.append(SaveNode(k, roots));
  if (!kids.isEmpty()) o[QStringLiteral("children")] = kids;
  return o;
}

}  // namespace

bool SceneDocument::Read(const QString& path, QJsonObject& doc, SceneError& error) {
  error = {path, {}, {}};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error.message = f.exists() ? QStringLiteral("cannot be read: %1").arg(f.errorString()) : QStringLiteral("no such document");
    return false;
  }
  return Parse(f.readAll(), path, doc, error);
}

// `doc` is written only when everything passed; on failure it keeps its old content.
bool SceneDocument::Parse(const QByteArray& bytes, const QString& documentName, QJsonObject& doc, SceneError& error) {
  error = {documentName, {}, {}};
  // Runs on the raw bytes before QJsonDocument parses them, so the depth is bounded by then.
  // {"nodes":[{}]} counts as 3: the outer object, the array and the node.
  if (!NestsWithin(bytes, kMaxJsonDepth)) {
    error.message = QStringLiteral("arrays and objects nest deeper than %1 levels").arg(kMaxJsonDepth);
    return false;
  }
  QJsonParseError pe;
  const QJsonDocument d = QJsonDocument::fromJson(bytes, &pe);
  if (pe.error != QJsonParseError::NoError) {
    error.message = QStringLiteral("malformed JSON at byte %1: %2").arg(pe.offset).arg(pe.errorString());
    return false;
  }
  if (!d.isObject() || !d.object()[QLatin1String("nodes")].isArray()) {
    error.message = QStringLiteral("a document is an object with a \"nodes\" array");
    return false;
  }
  doc = d.object();
  return true;
}

bool SceneDocument::Build(const QJsonObject& doc, const QString& documentName, std::vector<Node*>& roots,
                          SceneError& error, const TypeFilter& allow) {
  if (!doc[QLatin1String("nodes")].isArray()) {
    error = {documentName, {}, QStringLiteral("a document is an object with a \"nodes\" array")};
    return false;
  }
  Builder b(documentName, 0, 0, &allow);
  if (!b.BuildAll(doc[QLatin1String("nodes")].toArray(), roots)) {
    error = b.error;
    return false;
  }
  return true;
}

QJsonObject SceneDocument::Save(const std::vector<Node*>& roots) {
  QJsonArray nodes;
  for (const Node* r : roots)
    if (!r->destroyed()) nodes.append(SaveNode(r, roots));
  return QJsonObject{{QStringLiteral("nodes"), nodes}};
}

// Parsed documents are kept by file for the rest of the run, so a prefab file changed later is not
// read again. Failed reads are not stored and are tried anew on the next call. The nodes are built
// afresh each time.
Node* SceneDocument::InstantiatePrefab(const QString& resourcePath, Node* parent, SceneError* errorOut) {
  static QHash<QString, QJsonObject> cache;
  SceneError error;
  const QString file = Application::assetsPath() + QLatin1Char('/') + resourcePath + QStringLiteral(".json");
  auto it = cache.find(file);
  if (it == cache.end()) {
    QJsonObject doc;
    if (!Read(file, doc, error)) {
      qCWarning(lcNode).noquote() << error.text();
      if (errorOut) *errorOut = error;
      return nullptr;
    }
    it = cache.insert(file, doc);
  }
  std::vector<Node*> roots;
  // A failed Build has set the error and left `roots` empty. A message that is still empty means
  // the document was built but has no root or several, and those are still to be deleted.
  if (!Build(*it, resourcePath + QStringLiteral(".json"), roots, error) || roots.size() != 1) {
    if (error.message.isEmpty()) error = {resourcePath, {}, QStringLiteral("a prefab holds exactly one root node")};
    for (Node* r : roots) delete r;
    qCWarning(lcNode).noquote() << error.text();
    if (errorOut) *errorOut = error;
    return nullptr;
  }
  Node* n = roots.front();
  // Without an engine the node is just put under its parent; without a parent too, the caller gets
  // it loose and has to keep hold of it.
  if (Engine* e = Engine::Instance()) e->Place(n, parent);
  else if (parent) n->SetParent(parent);
  return n;
}

// ---- Cloning --------------------------------------------------------------------------------------

Node* Engine::Instantiate(const Node* original, Node* parent) {
  // Copies in two passes, because a pointer can name a node or component that is cloned later: the
  // first makes the nodes and components and fills `map` from original to copy, the second copies
  // the properties and redirects pointers through `map`.
  if (!original) return nullptr;
  QHash<const QObject*, QObject*> map;
  struct Pending {
    const Component* from;
    Component* to;
  };
  std::vector<Pending> pending;
  std::function<Node*(const Node*)> clone = [&](const Node* src) -> Node* {
    auto* n = new Node(src->name());
    map.insert(src, n);
    // The fields are copied directly and not through setters, so MarkDirty is called once for the
    // finished copy.
    n->activeSelf_ = src->activeSelf_;
    n->anchorMin_ = src->anchorMin_;
    n->anchorMax_ = src->anchorMax_;
    n->pivot_ = src->pivot_;
    n->anchoredPosition_ = src->anchoredPosition_;
    n->sizeDelta_ = src->sizeDelta_;
    n->localZ_ = src->localZ_;
    n->rotation_ = src->rotation_;
    n->scale_ = src->scale_;
    for (const Component* c : src->components_) {
      if (c->destroyed()) continue;
      Component* copy = ComponentRegistry::Create(c->metaObject());
      if (!copy) {
        qCWarning(lcNode) << "cannot copy unregistered component" << c->metaObject()->className();
        continue;
      }
      map.insert(c, copy);
      copy->node_ = n;
      n->components_.push_back(copy);
      pending.push_back({c, copy});
    }
    for (const Node* k : src->children_) {
      if (k->destroyed()) continue;
      Node* kc = clone(k);
      kc->parent_ = n;
      n->children_.push_back(kc);
    }
    return n;
  };
  Node* copy = clone(original);
  for (const Pending& p : pending) {
    const QMetaObject* mo = p.from->metaObject();
    for (int i = FirstOwnProperty(); i < mo->propertyCount(); ++i) {
      const QMetaProperty prop = mo->property(i);
      // Copies just the properties that saving would consider too; state that is not a stored,
      // writable property starts anew in the copy.
      if (!prop.isWritable() || !prop.isStored()) continue;
      const QMetaType t = prop.metaType();
      if (IsObjectPointer(t)) {
        QObject* obj = ReadObject(prop, p.from);
        // An object in the map is replaced by its copy, another is kept as it is. When A with
        // child B is cloned and a component of A points to B and to an outside C, the copy points
        // to the new B and to the same C.
        WriteObject(prop, p.to, map.value(obj, obj));
      } else if (t == QMetaType::fromType<NodeList>()) {
        NodeList list = prop.read(p.from).value<NodeList>();
        for (Node*& x : list) x = static_cast<Node*>(map.value(x, x));
        prop.write(p.to, QVariant::fromValue(list));
      } else {
        prop.write(p.to, prop.read(p.from));
      }
    }
  }
  copy->MarkDirty();
  // Placed last, when its properties and pointers are set, so nothing that placing sets off meets
  // a half-copied tree.
  Place(copy, parent);
  return copy;
}

}  // namespace engine
