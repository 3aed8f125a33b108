/*
 * Parses skeleton JSON into the SkeletonData that skeletons and animation states share, and
 * answers lookups by name on it. FromJson reads bones, slots, skins and animations in that order,
 * because each section turns names into indexes of sections read before it. The first problem
 * found ends the parse with an error text and no data, so a caller gets either a complete skeleton
 * or nothing. Parser holds the checks the sections have in common, and RegisterLoader ties the
 * parse to Resources.
 */
#include "engine/anim/skeleton_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/resources.h"

namespace engine {
namespace {

// Each reader that can fail returns false and leaves its text in `error`, which FromJson copies
// out before giving up. One Parser serves the whole parse, so `error` stays empty until the
// failure that ends it.
struct Parser {
  QString error;

  // Returns false so that a reader can fail in a single return statement. The first text wins, as
  // it is the closest to the cause.
  bool Fail(const QString& what) {
    if (error.isEmpty()) error = what;
    return false;
  }

  // A value that is missing or not a number gives `fallback`; that is how scales come to default
  // to 1 and offsets to 0.
  static float F(const QJsonObject& o, const char* key, float fallback = 0) {
    return float(o.value(QLatin1String(key)).toDouble(fallback));
  }

  // A missing colour leaves `c` as the caller set it and counts as success. Anything other than an
  // array becomes an empty one here and fails the size test.
  bool ReadColor(const QJsonValue& v, Color& c, const QString& where) {
    if (v.isUndefined()) return true;
    const QJsonArray a = v.toArray();
    if (a.size() != 4) return Fail(where + QStringLiteral(": a colour is [r, g, b, a]"));
    c = {float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble()), float(a[3].toDouble())};
    return true;
  }

  // Image paths stay inside the assets folder; the result is a resource path without extension.
  bool ImagePath(const QString& folder, const QString& image, QString& out, const QString& where) {
    // Backslashes are refused outright, so '/' is the one separator the checks below have to deal
    // with.
    if (image.isEmpty() || QDir::isAbsolutePath(image) || image.contains(QLatin1Char('\\')))
      return Fail(where + QStringLiteral(": bad image path \"%1\"").arg(image));
    // The path is cleaned before it is tested, so that ".." is judged by where it leads. From
    // folder "Anim", "../parts/ball.png" becomes "parts/ball.png" and passes, while
    // "../../ball.png" becomes "../ball.png" and is refused.
    QString joined = QDir::cleanPath(folder.isEmpty() ? image : folder + QLatin1Char('/') + image);
    if (joined.startsWith(QLatin1String("..")) || joined.startsWith(QLatin1Char('/')))
      return Fail(where + QStringLiteral(": image \"%1\" lies outside the assets").arg(image));
    const QFileInfo fi(joined);
    // Cuts the last suffix and its dot: "parts/ball.png" loses 3 + 1 characters and becomes
    // "parts/ball".
    out = fi.suffix().isEmpty() ? joined : joined.left(joined.size() - fi.suffix().size() - 1);
    return true;
  }

  // Appends the keys of one timeline; a missing list is fine and leaves it empty. `kind` decides
  // which JSON fields fill a to d, and its numbers must match those passed in FromJson.
  bool ReadKeys(const QJsonValue& v, std::vector<AnimationData::Key>& keys, int kind, const QString& where) {
    if (v.isUndefined()) return true;
    if (!v.isArray()) return Fail(where + QStringLiteral(": keys are a list"));
    float last = -1;
    for (const QJsonValue& kv : v.toArray()) {
      const QJsonObject k = kv.toObject();
      AnimationData::Key key;
      key.time = F(k, "time");
      // Equal times pass, so two keys may share a moment, but 0.5 followed by 0.4 fails. LastKey
      // relies on this order. A key without a time counts as 0 and so fails after any later key.
      if (key.time < last || key.time < 0) return Fail(where + QStringLiteral(": key times must not go back"));
      last = key.time;
      if (k.value(QLatin1String("curve")).toString() == QLatin1String("stepped"))
        key.curve = AnimationData::Curve::Stepped;
      switch (kind) {
        case 0:  // translate
          key.a = F(k, "x");
          key.b = F(k, "y");
          break;
        case 1:  // rotate
          key.a = F(k, "angle");
          break;
        case 2:  // scale
          key.a = F(k, "x", 1);
          key.b = F(k, "y", 1);
          break;
        // A null name and a missing one both clear the slot. The curve is forced to stepped
        // whatever the file says, since there is nothing halfway between two names.
        case 3: {  // attachment
          const QJsonValue n = k.value(QLatin1String("name"));
          key.none = n.isNull() || n.isUndefined();
          key.name = n.toString();
          key.curve = AnimationData::Curve::Stepped;
          break;
        }
        case 4: {  // colour
          Color c;
          if (!ReadColor(k.value(QLatin1String("color")), c, where)) return false;
          key.a = c.r;
          key.b = c.g;
          key.c = c.b;
          key.d = c.a;
          break;
        }
      }
      keys.push_back(key);
    }
    return true;
  }
};

// The last key is also the latest, because ReadKeys refuses times that go back. An empty timeline
// gives 0, which never raises the maximum taken by the caller.
float LastKey(const std::vector<AnimationData::Key>& keys) { return keys.empty() ? 0 : keys.back().time; }

}  // namespace

// constFind keeps a miss from inserting an empty entry. The result points into the hash, so it
// holds only while the skin lives and its attachments stay unchanged.
const AttachmentData* SkinData::Find(int slot, const QString& name) const {
  auto s = attachments.constFind(slot);
  if (s == attachments.constEnd()) return nullptr;
  auto a = s->constFind(name);
  return a == s->constEnd() ? nullptr : &*a;
}

std::shared_ptr<SkeletonData> SkeletonData::FromJson(const QByteArray& json, const QString& folder, QString& error) {
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
  // A top-level array is valid JSON and parses without error, hence the separate test for an
  // object.
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    error = QStringLiteral("not a JSON object: %1").arg(pe.errorString());
    return {};
  }
  const QJsonObject root = doc.object();
  auto data = std::make_shared<SkeletonData>();
  Parser p;
  data->defaultMix_ = std::max(0.f, Parser::F(root, "defaultMix"));

  // FindBone sees only the bones stored so far, which enforces parents before children. Every
  // parent index is therefore smaller than its child's, no cycle can form, and one pass in index
  // order meets each parent first.
  for (const QJsonValue& bv : root.value(QLatin1String("bones")).toArray()) {
    const QJsonObject b = bv.toObject();
    BoneData bone;
    bone.name = b.value(QLatin1String("name")).toString();
    if (bone.name.isEmpty() || data->FindBone(bone.name) >= 0) {
      error = QStringLiteral("bone %1: a bone needs a name of its own").arg(data->bones_.size());
      return {};
    }
    const QString parent = b.value(QLatin1String("parent")).toString();
    if (!parent.isEmpty()) {
      bone.parent = data->FindBone(parent);
      if (bone.parent < 0) {
        error = QStringLiteral("bone \"%1\": parent \"%2\" must come before it").arg(bone.name, parent);
        return {};
      }
    } else if (!data->bones_.empty()) {
      // A first bone that names a parent has already failed above, so bone 0 is the single root,
      // with parent -1.
      error = QStringLiteral("bone \"%1\": only the first bone has no parent").arg(bone.name);
      return {};
    }
    bone.x = Parser::F(b, "x");
    bone.y = Parser::F(b, "y");
    bone.rotation = Parser::F(b, "rotation");
    bone.scaleX = Parser::F(b, "scaleX", 1);
    bone.scaleY = Parser::F(b, "scaleY", 1);
    data->bones_.push_back(bone);
  }
  if (data->bones_.empty()) {
    error = QStringLiteral("a skeleton needs at least one bone");
    return {};
  }

  for (const QJsonValue& sv : root.value(QLatin1String("slots")).toArray()) {
    const QJsonObject s = sv.toObject();
    SlotData slot;
    slot.name = s.value(QLatin1String("name")).toString();
    const QString bone = s.value(QLatin1String("bone")).toString();
    slot.bone = data->FindBone(bone);
    // Bones never have an empty name, so a slot that leaves out its bone gets -1 here and is
    // refused too.
    if (slot.name.isEmpty() || data->FindSlot(slot.name) >= 0 || slot.bone < 0) {
      error = QStringLiteral("slot \"%1\": needs a name of its own and a known bone (\"%2\")").arg(slot.name, bone);
      return {};
    }
    slot.attachment = s.value(QLatin1String("attachment")).toString();
    if (!p.ReadColor(s.value(QLatin1String("color")), slot.color, QStringLiteral("slot \"%1\"").arg(slot.name))) {
      error = p.error;
      return {};
    }
    data->slots_.push_back(slot);
  }

  // QJsonObject iterates in key order, so skins are stored sorted by name and not as the file
  // lists them. The same goes for the animations below.
  const QJsonObject skins = root.value(QLatin1String("skins")).toObject();
  for (auto it = skins.begin(); it != skins.end(); ++it) {
    SkinData skin;
    skin.name = it.key();
    const QJsonObject slotMap = it.value().toObject();
    for (auto st = slotMap.begin(); st != slotMap.end(); ++st) {
      const int slot = data->FindSlot(st.key());
      if (slot < 0) {
        error = QStringLiteral("skin \"%1\": no slot \"%2\"").arg(skin.name, st.key());
        return {};
      }
      const QJsonObject atts = st.value().toObject();
      for (auto at = atts.begin(); at != atts.end(); ++at) {
        const QJsonObject a = at.value().toObject();
        AttachmentData att;
        const QString where = QStringLiteral("skin \"%1\", slot \"%2\", attachment \"%3\"").arg(skin.name, st.key(), at.key());
        if (!p.ImagePath(folder, a.value(QLatin1String("image")).toString(), att.image, where)) {
          error = p.error;
          return {};
        }
        att.x = Parser::F(a, "x");
        att.y = Parser::F(a, "y");
        att.rotation = Parser::F(a, "rotation");
        att.width = Parser::F(a, "width");
        att.height = Parser::F(a, "height");
        att.scaleX = Parser::F(a, "scaleX", 1);
        att.scaleY = Parser::F(a, "scaleY", 1);
        // operator[] creates the slot's inner hash when its first attachment arrives.
        skin.attachments[slot].insert(at.key(), att);
      }
    }
    data->skins_.push_back(std::move(skin));
  }

  const QJsonObject anims = root.value(QLatin1String("animations")).toObject();
  for (auto it = anims.begin(); it != anims.end(); ++it) {
    AnimationData anim;
    anim.name = it.key();
    const QJsonObject a = it.value().toObject();
    const QString where = QStringLiteral("animation \"%1\"").arg(anim.name);
    // Gathers the latest time over all timelines and events, to serve as the duration if the file
    // gives none.
    float last = 0;
    const QJsonObject bones = a.value(QLatin1String("bones")).toObject();
    for (auto bt = bones.begin(); bt != bones.end(); ++bt) {
      AnimationData::BoneTimelines tl;
      tl.bone = data->FindBone(bt.key());
      if (tl.bone < 0) {
        error = where + QStringLiteral(": no bone \"%1\"").arg(bt.key());
        return {};
      }
      const QJsonObject o = bt.value().toObject();
      const QString w = where + QStringLiteral(", bone \"%1\"").arg(bt.key());
      // The chain stops at the first list that fails, so p.error describes that one. The numbers
      // are the `kind` values of ReadKeys.
      if (!p.ReadKeys(o.value(QLatin1String("translate")), tl.translate, 0, w) ||
          !p.ReadKeys(o.value(QLatin1String("rotate")), tl.rotate, 1, w) ||
          !p.ReadKeys(o.value(QLatin1String("scale")), tl.scale, 2, w)) {
        error = p.error;
        return {};
      }
      last = std::max({last, LastKey(tl.translate), LastKey(tl.rotate), LastKey(tl.scale)});
      anim.bones.push_back(std::move(tl));
    }
    const QJsonObject slotMap = a.value(QLatin1String("slots")).toObject();
    for (auto st = slotMap.begin(); st != slotMap.end(); ++st) {
      AnimationData::SlotTimelines tl;
      tl.slot = data->FindSlot(st.key());
      if (tl.slot < 0) {
        error = where + QStringLiteral(": no slot \"%1\"").arg(st.key());
        return {};
      }
      const QJsonObject o = st.value().toObject();
      const QString w = where + QStringLiteral(", slot \"%1\"").arg(st.key());
      if (!p.ReadKeys(o.value(QLatin1String("attachment")), tl.attachment, 3, w) ||
          !p.ReadKeys(o.value(QLatin1String("color")), tl.color, 4, w)) {
        error = p.error;
        return {};
      }
      last = std::max({last, LastKey(tl.attachment), LastKey(tl.color)});
      anim.slotTimelines.push_back(std::move(tl));
    }
    for (const QJsonValue& ev : a.value(QLatin1String("events")).toArray()) {
      const QJsonObject e = ev.toObject();
      AnimationData::TimedEvent te;
      te.time = Parser::F(e, "time");
      te.event.name = e.value(QLatin1String("name")).toString();
      te.event.intValue = e.value(QLatin1String("int")).toInt();
      te.event.floatValue = Parser::F(e, "float");
      te.event.stringValue = e.value(QLatin1String("string")).toString();
      if (te.event.name.isEmpty() || te.time < 0) {
        error = where + QStringLiteral(": an event needs a name and a time from 0");
        return {};
      }
      // Events count towards the length as well: with the last key at 1.0 and an event at 1.2, the
      // duration is 1.2.
      last = std::max(last, te.time);
      anim.events.push_back(std::move(te));
    }
    // Unlike keys, events may be listed in any order. The stable sort keeps file order among equal
    // times: a at 0.5, b at 0.2, c at 0.5 become b, a, c.
    std::stable_sort(anim.events.begin(), anim.events.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
    // A given duration wins even over later keys: 1.0 stays 1.0 with a key at 1.5. A negative one
    // becomes 0.
    anim.duration = a.contains(QLatin1String("duration")) ? std::max(0.f, Parser::F(a, "duration")) : last;
    data->animations_.push_back(std::move(anim));
  }
  return data;
}

void SkeletonData::RegisterLoader() {
  Resources::RegisterLoader<SkeletonData>(
      {QStringLiteral("json")}, [](const QString& file, QString& error) -> std::shared_ptr<SkeletonData> {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
          error = f.errorString();
          return {};
        }
        // Image paths are resolved against the data file's own folder: <assets>/Anim/x.json gives
        // "Anim". A file directly in the assets folder gives ".", which is passed on as the empty
        // folder FromJson expects.
        const QString folder = QDir(Application::assetsPath()).relativeFilePath(QFileInfo(file).path());
        return FromJson(f.readAll(), folder == QLatin1String(".") ? QString() : folder, error);
      });
}

// Returns -1 when there is no such bone. FromJson also calls this on the half-filled list, to
// detect duplicates and parents that come too late.
int SkeletonData::FindBone(const QString& name) const {
  for (size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i].name == name) return int(i);
  return -1;
}

int SkeletonData::FindSlot(const QString& name) const {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].name == name) return int(i);
  return -1;
}

// The result points into skins_, so whoever keeps it must keep this SkeletonData alive too.
// FindAnimation has the same rule.
const SkinData* SkeletonData::FindSkin(const QString& name) const {
  for (const SkinData& s : skins_)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimationData* SkeletonData::FindAnimation(const QString& name) const {
  for (const AnimationData& a : animations_)
    if (a.name == name) return &a;
  return nullptr;
}

QStringList SkeletonData::skinNames() const {
  QStringList out;
  for (const SkinData& s : skins_) out << s.name;
  return out;
}

QStringList SkeletonData::animationNames() const {
  QStringList out;
  for (const AnimationData& a : animations_) out << a.name;
  return out;
}

}  // namespace engine
