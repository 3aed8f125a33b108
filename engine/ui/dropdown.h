#pragma once
// A drop-down list. Clicking it shows `template` (a hidden node holding the list); one node
// named "Item" inside the template is copied once per option, its first Text taking the option's
// label. Picking an item sets the value and hides the list; a press anywhere else hides it too.
#include <QPointer>
#include <QStringList>
#include <vector>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class Dropdown : public Selectable, public IPointerClickHandler, public IDeselectHandler {
  Q_OBJECT
  Q_PROPERTY(QStringList options READ options WRITE setOptions)
  Q_PROPERTY(int value READ value WRITE setValue)
  Q_PROPERTY(engine::Text* captionText READ captionText WRITE setCaptionText)
  Q_PROPERTY(engine::Node* template READ listTemplate WRITE setListTemplate)

 public:
  QStringList options() const { return options_; }
  void setOptions(const QStringList& o);
  Q_INVOKABLE void AddOptions(const QStringList& o);
  Q_INVOKABLE void ClearOptions();
  int value() const { return value_; }
  // Clamped to the options; fires onValueChanged when it changes.
  void setValue(int v);
  void SetValueWithoutNotify(int v);
  Text* captionText() const { return caption_; }
  void setCaptionText(Text* t);
  Node* listTemplate() const { return template_; }
  void setListTemplate(Node* n);

  Q_INVOKABLE void Show();
  Q_INVOKABLE void Hide();
  bool expanded() const { return !items_.empty(); }

  Event<int> onValueChanged;
  void OnPointerClick(PointerEventData& e) override;
  void OnDeselect() override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void Set(int v, bool notify);
  void RefreshShownValue();
  QStringList options_;
  int value_ = 0;
  QPointer<Text> caption_;
  QPointer<Node> template_;
  std::vector<QPointer<Node>> items_;
};

}  // namespace engine
