#pragma once
// The scene-graph mirror of the node trees under the root canvases of one display.
//
// The mirror is kept across frames: a node's scene-graph nodes are made once and only the values
// that changed (by transform and graphic versions) are written again. Inactive subtrees have no
// mirror at all, graphics outside the clip are not attached, pictures are uploaded once per
// texture and colour, and a text is drawn into its texture only when it or its scale changes.
// A skeleton is drawn from its draw list, back to front, with one scene-graph part per picture
// that is kept and re-aimed as the list changes.
//
// It is touched only while the scene graph syncs (the GUI thread is blocked then) and freed on
// the render thread.
#include <memory>

class QQuickWindow;
class QSGTransformNode;

namespace engine {

class SceneMirror {
 public:
  // Mirrors into `root`, which the view's item node tree owns.
  SceneMirror(QQuickWindow* window, QSGTransformNode* root);
  ~SceneMirror();

  QSGTransformNode* root() const;
  // Brings the mirror up to date with the scenes, for a view `viewHeight` high.
  void Sync(int display, float dpr, float viewHeight);

  // Scene-graph statistics of the last sync.
  int mirroredNodeCount() const;
  int attachedGraphicCount() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine
