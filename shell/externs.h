#pragma once
// Extension functions on transforms and rectangles that the app's screens share. The first
// argument is always the object operated on.
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/anim/skeleton.h"

namespace engine {
class AudioSource;
class Graphic;
class Node;
}  // namespace engine

namespace com::vantrel::pelmora {

// The nine-point alignment, passed around as an integer.
enum class Alignment { Center, TopLeft, TopCenter, TopRight, LeftCenter, RightCenter, BottomLeft, BottomCenter,
                       BottomRight, Custom };

// Draws an index uniformly from 0 to n - 1.
using IndexSource = std::function<int(int n)>;

class Externs {
 public:
  static void SetLocalX(engine::Node* t, float x);
  static void SetLocalY(engine::Node* t, float y);
  static void SetLocalZ(engine::Node* t, float z);
  static void SetX(engine::Node* t, float x);
  static void SetY(engine::Node* t, float y);
  static void SetZ(engine::Node* t, float z);
  // Replaces the alpha of the graphic's colour.
  static void SetAlpha(engine::Graphic* graphic, float alpha);

  // Anchors and pivot go to the alignment's anchor point, then the anchored position is set;
  // Custom sets only the position. Throws std::out_of_range naming "align" for a value outside
  // 0..9, changing nothing.
  static void SetAnchoredPos(engine::Node* rect, int align, engine::Vec2 position);
  // The anchor point of an alignment; false for Custom and for values outside the table.
  static bool AnchorPoint(int align, engine::Vec2* point);

  static bool IsEmpty(const QString& text) { return text.isEmpty(); }
  // Missing, empty or only whitespace (ideographic space U+3000 included).
  static bool IsSpace(const QString& text);

  // Wait objects for routines: the track entry completes; the entry ends; the named event fires
  // (listening stops after the first one); the channel stops playing its clip.
  static std::shared_ptr<engine::YieldInstruction> WaitForComplete(engine::TrackEntryPtr entry);
  static std::shared_ptr<engine::YieldInstruction> WaitForEntryEnd(engine::TrackEntryPtr entry);
  static std::shared_ptr<engine::YieldInstruction> WaitForEvent(std::shared_ptr<engine::AnimationState> state,
                                                                const QString& eventName);
  static std::shared_ptr<engine::YieldInstruction> WaitForSoundsEnd(engine::AudioSource* source);

  // A screen point in the rectangle's local space (the overlay canvas: no camera); the zero point
  // when the rectangle's transform cannot be inverted.
  static engine::Vec2 ScreenToLocal(const engine::Node* rect, engine::Vec2 screenPoint);
  static engine::Node* ParentRect(const engine::Node* rect);

  // For each index i in order, swaps element i with one drawn from the whole range. Not uniform,
  // and kept so: lessons rely on the order this gives for a given sequence of draws.
  template <class Container>
  static Container& Shuffle(Container& items, const IndexSource& draw = {}) {
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
      const int j = draw ? draw(n) : int(QRandomGenerator::global()->bounded(n));
      if (j != i) std::swap(items[i], items[j]);
    }
    return items;
  }
};

}  // namespace com::vantrel::pelmora
