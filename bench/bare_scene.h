#pragma once
// The yardstick of the frame and idle benchmarks: a plain Qt Quick scene that draws what the
// engine's view drew, recorded frame by frame with SceneMirror::Record. Every scene-graph node of
// the record becomes an item (transforms as Matrix4x4, opacities, clips), every picture an Image
// item that Qt Quick scales smoothly itself, every solid rectangle a Rectangle item. Items live
// from frame to frame by the record's keys, so a frame changes only what changed in it. Nothing
// of the engine runs here.
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <vector>

#include "engine/render/scene_mirror.h"

namespace bench {

class BareScene {
 public:
  explicit BareScene(QQuickWindow& window);
  ~BareScene();
  BareScene(const BareScene&) = delete;
  BareScene& operator=(const BareScene&) = delete;

  void Show(const engine::SceneMirror::Drawn& frame);
  int itemCount() const { return int(items_.size()); }

 private:
  enum class Kind { Group, Clip, Picture, Rectangle };
  struct Item {
    Kind kind;
    QQuickItem* item = nullptr;   // what goes into its parent
    QQuickItem* inner = nullptr;  // where its children go
    quint64 seen = 0;
  };
  Item& ItemFor(const engine::SceneMirror::Drawn& d, Kind kind);
  void Place(const engine::SceneMirror::Drawn& d, QQuickItem* parent, int order);
  QUrl PictureUrl(const engine::SceneMirror::Picture& p);

  QQuickWindow& window_;
  QQmlEngine qml_;
  class Pictures;
  Pictures* pictures_;  // owned by the QML engine
  std::unique_ptr<QQmlComponent> group_, clip_, image_, rectangle_;
  QHash<quintptr, Item> items_;
  QHash<QString, QUrl> urls_;
  quint64 frame_ = 0;
};

}  // namespace bench
