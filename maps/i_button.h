#pragma once
// What the literacy map asks of its lesson nodes.
#include <memory>

#include "engine/core/component.h"
#include "maps/course_rules.h"

namespace maps {

class IButton : public engine::Component {
  Q_OBJECT

 public:
  // True while the node downloads or installs its lesson: the map keeps such a node active when
  // it scrolls off screen, so that its progress keeps running.
  virtual bool IsDownloadOrUnzip() const = 0;
  virtual void OnRefresh(std::shared_ptr<LessonMap> lessonMap, int unlockPosition) = 0;
};

}  // namespace maps
