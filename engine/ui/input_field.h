#pragma once
// A one-line text field. While it is focused the view lays a real text input over it, so that
// input methods (pinyin, handwriting) work; the field keeps the value, filters it by content
// type and character limit, and shows it through its Text. Lengths count characters (code
// points), never bytes or UTF-16 units.
#include <QPointer>
#include <QString>

#include "engine/core/enum_value.h"
#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public IDeselectHandler {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(int characterLimit READ characterLimit WRITE setCharacterLimit)
  Q_PROPERTY(ContentType contentType READ contentType WRITE setContentType)
  Q_PROPERTY(engine::Text* textComponent READ textComponent WRITE setTextComponent)
  Q_PROPERTY(engine::Graphic* placeholder READ placeholder WRITE setPlaceholder)
  Q_PROPERTY(bool readOnly MEMBER readOnly)

 public:
  enum ContentType : int { Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };
  Q_ENUM(ContentType)

  QString text() const { return text_; }
  // Filtered by the content type and cut to the limit; fires onValueChanged when it changes.
  void setText(const QString& t);
  void SetTextWithoutNotify(const QString& t);
  int characterLimit() const { return limit_; }  // 0: no limit
  void setCharacterLimit(int n);
  ContentType contentType() const { return type_; }
  void setContentType(ContentType t);
  Text* textComponent() const { return textComponent_; }
  void setTextComponent(Text* t);
  Graphic* placeholder() const { return placeholder_; }
  void setPlaceholder(Graphic* g);
  bool readOnly = false;

  bool isFocused() const { return focused_ == this; }
  Q_INVOKABLE void ActivateInputField();
  Q_INVOKABLE void DeactivateInputField();
  // The field being edited, if any.
  static InputField* focused() { return focused_; }
  // Told when a field gains or loses focus (the view shows or hides its text input).
  static inline Event<InputField*> focusChanged;

  // `raw` as this field accepts it.
  QString Filter(const QString& raw) const;
  static int CharacterCount(const QString& s);

  Event<const QString&> onValueChanged;
  Event<const QString&> onEndEdit;

  void OnPointerClick(PointerEventData& e) override;
  void OnDeselect() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(const QString& t, bool notify);
  void Show();
  QString text_;
  int limit_ = 0;
  ContentType type_ = Standard;
  QPointer<Text> textComponent_;
  QPointer<Graphic> placeholder_;
  static inline QPointer<InputField> focused_;
};

}  // namespace engine
