#pragma once
// Skeleton data: the bones, slots, skins and animations of one skeletal animation, read from a
// JSON file ("Anim/color_SkeletonData" is <assets>/Anim/color_SkeletonData.json).
//
// The format. Lengths are skeleton units (a skeleton graphic shows 100 of its units per skeleton
// unit), y points up, angles are degrees counter-clockwise, times are seconds.
//
//   {
//     "defaultMix": 0.2,                 crossfade between two animations of a track (default 0)
//     "bones": [                         parents before their children; the first is the root
//       { "name": "root" },
//       { "name": "body", "parent": "root", "x": 0, "y": 0.5, "rotation": 0, "scaleX": 1, "scaleY": 1 }
//     ],
//     "slots": [                         the draw order, back to front
//       { "name": "ball", "bone": "body", "attachment": "ball", "color": [1, 1, 1, 1] }
//     ],
//     "skins": {                         skin -> slot -> attachment name -> picture
//       "default": { "ball": { "ball": { "image": "parts/ball.png", "x": 0, "y": 0, "rotation": 0,
//                                         "width": 1.2, "height": 1.2, "scaleX": 1, "scaleY": 1 } } },
//       "hui3": { "ball": { "ball": { "image": "parts/ball_grey.png", "width": 1.2, "height": 1.2 } } }
//     },
//     "animations": {
//       "animation": {
//         "duration": 1.0,               optional; the last key's time when left out
//         "bones": { "body": {
//           "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 0.5, "y": 0.3, "curve": "stepped" } ],
//           "rotate":    [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 30 } ],
//           "scale":     [ { "time": 0, "x": 1, "y": 1 } ] } },
//         "slots": { "ball": {
//           "attachment": [ { "time": 0, "name": "ball" }, { "time": 0.5, "name": "ball2" },
//                           { "time": 0.8, "name": null } ],
//           "color":      [ { "time": 0, "color": [1, 1, 1, 1] }, { "time": 1, "color": [1, 1, 1, 0] } ] } },
//         "events": [ { "time": 0.5, "name": "hit", "int": 1, "float": 0.5, "string": "" } ]
//       }
//     }
//   }
//
// Pictures are PNG parts placed on bones; frame-by-frame animation switches a slot's attachment
// with attachment keys. An image path is relative to the data file's folder and must stay inside
// the assets folder; the draw list names it as a resource path (without extension) for
// Resources::Load<Texture>. Bone keys are relative to the setup pose: translate adds, rotate adds,
// scale multiplies. Keys interpolate linearly unless a key says "curve": "stepped" (hold until
// the next key). An attachment found in neither the active skin nor "default" draws nothing.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct BoneData {
  QString name;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  QString name;
  int bone = 0;
  QString attachment;  // empty: none in the setup pose
  Color color;
};

struct AttachmentData {
  QString image;  // resource path, no extension
  float x = 0, y = 0, rotation = 0, width = 0, height = 0, scaleX = 1, scaleY = 1;
};

struct SkinData {
  QString name;
  // slot index -> attachment name -> attachment
  QHash<int, QHash<QString, AttachmentData>> attachments;
  const AttachmentData* Find(int slot, const QString& name) const;
};

struct SkeletonEventData {
  QString name;
  int intValue = 0;
  float floatValue = 0;
  QString stringValue;
};

struct AnimationData {
  enum class Curve { Linear, Stepped };
  struct Key {
    float time = 0;
    float a = 0, b = 0, c = 0, d = 0;  // translate x y, rotate angle, scale x y, colour r g b a
    QString name;                      // attachment keys
    bool none = false;                 // attachment key that clears the slot
    Curve curve = Curve::Linear;
  };
  struct BoneTimelines {
    int bone = 0;
    std::vector<Key> translate, rotate, scale;
  };
  struct SlotTimelines {
    int slot = 0;
    std::vector<Key> attachment, color;
  };
  struct TimedEvent {
    float time = 0;
    SkeletonEventData event;
  };

  QString name;
  float duration = 0;
  std::vector<BoneTimelines> bones;
  std::vector<SlotTimelines> slotTimelines;
  std::vector<TimedEvent> events;  // ordered by time
};

class SkeletonData {
 public:
  // Parses `json`; image paths are taken relative to `folder` (a resource path, "" for the
  // assets root). On failure returns nothing and sets `error`.
  static std::shared_ptr<SkeletonData> FromJson(const QByteArray& json, const QString& folder, QString& error);
  // The loader for Resources::Load<SkeletonData> (".json").
  static void RegisterLoader();

  const std::vector<BoneData>& bones() const { return bones_; }
  const std::vector<SlotData>& slotData() const { return slots_; }
  int FindBone(const QString& name) const;
  int FindSlot(const QString& name) const;
  const SkinData* FindSkin(const QString& name) const;
  const SkinData* defaultSkin() const { return FindSkin(QStringLiteral("default")); }
  const AnimationData* FindAnimation(const QString& name) const;
  QStringList skinNames() const;
  QStringList animationNames() const;
  float defaultMix() const { return defaultMix_; }

 private:
  std::vector<BoneData> bones_;
  std::vector<SlotData> slots_;
  std::vector<SkinData> skins_;
  std::vector<AnimationData> animations_;
  float defaultMix_ = 0;
};

using SkeletonDataPtr = std::shared_ptr<SkeletonData>;

}  // namespace engine
