#pragma once
// The real text input laid over the InputField that has the focus, in the view that shows the
// field: it takes the field's content type, limit and text, follows the field's place and font
// every frame, and writes what is typed back through the field's filter. The editor is a Qt
// Quick TextInput made by a QML engine of the overlay's own.
#include <QObject>
#include <QPointer>
#include <memory>

class QQmlEngine;
class QQuickItem;

namespace engine {

class InputField;
class SceneView;

class TextEditorOverlay : public QObject {
  Q_OBJECT

 public:
  explicit TextEditorOverlay(SceneView& view);
  ~TextEditorOverlay() override;

  // The editor while a field is being edited; none otherwise.
  QQuickItem* editor() const;
  bool editing() const;
  // Moves the editor onto the field, which may have moved or changed its font.
  void Place();

 private:
  void OnFocusChanged(InputField* field);

 private Q_SLOTS:
  void OnEdited();
  void OnDone();

 private:
  SceneView& view_;
  int focusListener_ = 0;
  std::unique_ptr<QQmlEngine> qml_;
  QPointer<QQuickItem> editor_;
  QPointer<InputField> editing_;
};

}  // namespace engine
