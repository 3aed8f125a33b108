#pragma once
// A progress bar that covers a fraction of its parent's width by its right anchor, with a label
// "text + whole percent + %"; while indeterminate it runs from empty to full once a second.
#include <QPointer>
#include <QString>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Text;
}

class ProgressBar : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Color BackgroundColor MEMBER BackgroundColor)
  Q_PROPERTY(engine::Color ProgressColor MEMBER ProgressColor)
  // Scene references; a destroyed one reads as null.
  Q_PROPERTY(engine::Node* ProgressTransform READ progressTransform WRITE setProgressTransform)
  Q_PROPERTY(engine::Text* Text READ text WRITE setText)
  Q_PROPERTY(float value MEMBER value)
  Q_PROPERTY(bool IsProgressIng MEMBER IsProgressIng)
  Q_PROPERTY(QString ProgressIngText MEMBER ProgressIngText)

 public:
  // "{0}{1}%": the text, then value × 100 cut to a whole number.
  static QString Label(const QString& text, float value);

  void UpdateValue(float newValue, const QString& text);

  engine::Node* progressTransform() const { return progressTransform_; }
  void setProgressTransform(engine::Node* node) { progressTransform_ = node; }
  engine::Text* text() const { return text_; }
  void setText(engine::Text* text) { text_ = text; }

  engine::Color BackgroundColor;
  engine::Color ProgressColor;
  float value = 0;
  bool IsProgressIng = false;
  QString ProgressIngText;

 protected:
  void Start() override;
  void Update() override;

 private:
  void ShowValue();

  QPointer<engine::Node> progressTransform_;
  QPointer<engine::Text> text_;
};
