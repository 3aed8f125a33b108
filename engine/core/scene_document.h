#pragma once
// Scene documents: JSON node trees with components and their property values.
//
//   { "nodes": [ { "name": "Canvas", "active": true,
//                  "anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5],
//                  "position": [0,0], "size": [0,0], "z": 0, "rotation": 0, "scale": [1,1,1],
//                  "components": [ { "type": "Image", "color": [1,1,1,1], "raycastTarget": false } ],
//                  "children": [ ... ] } ] }
//
// "position" is the anchored position and "size" the size delta. Component keys other than "type"
// are property names. A reference to another object of the document is {"ref": "Canvas/Panel"}
// (a path from a root) and, for a component, the path of its node. A node may be
// {"prefab": "Prefabs/LessonNode", ...}: the prefab document's single root is built in its place,
// with the name, activity and transform keys given here applied on top.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace engine {

class Node;

struct SceneError {
  QString document;
  QString nodePath;
  QString message;
  QString text() const;
};

class SceneDocument {
 public:
  // Which component types a document may hold (all when unset).
  using TypeFilter = std::function<bool(const QString& type)>;

  // Builds the roots of `doc` as detached nodes (not yet in a scene, so nothing wakes).
  // On failure returns false, fills `error` and builds nothing.
  static bool Build(const QJsonObject& doc, const QString& documentName, std::vector<Node*>& roots,
                    SceneError& error, const TypeFilter& allow = {});
  // Writes the nodes as a document; only values that differ from a new component's are written.
  static QJsonObject Save(const std::vector<Node*>& roots);
  // Reads and parses a document file.
  static bool Read(const QString& path, QJsonObject& doc, SceneError& error);
  // Parses a document's bytes; `documentName` names it in errors.
  static bool Parse(const QByteArray& bytes, const QString& documentName, QJsonObject& doc, SceneError& error);
  // Instantiates a prefab document ("Prefabs/X" → <assets>/Prefabs/X.json) under `parent`.
  static Node* InstantiatePrefab(const QString& resourcePath, Node* parent, SceneError* error = nullptr);
};

}  // namespace engine
