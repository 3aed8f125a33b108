#pragma once
// A progress bar that sizes its child "Progress" to a fraction of its own width, with a label
// "message + whole percent + %"; while indeterminate it shows the message alone and fills once a
// second.
#include <QPointer>
#include <QString>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace com::vantrel {

class ProgressBar2 : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Color backgroundColor MEMBER backgroundColor)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(engine::Color progressColor MEMBER progressColor)
  Q_PROPERTY(bool isProgressIng MEMBER isProgressIng)
  Q_PROPERTY(QString message MEMBER message)

 public:
  // Clamped to 0..1.
  void SetProgress(float value);
  QString label() const;

  engine::Color backgroundColor{0.5f, 0.5f, 0.5f, 1};
  float progress = 0;
  engine::Color progressColor{0, 0, 1, 1};
  bool isProgressIng = false;
  QString message;

 protected:
  void Start() override;
  void Update() override;

 private:
  QPointer<engine::Image> _progressImage;
  QPointer<engine::Node> _progressTransform;
  float _max = 0;
  engine::Vec2 _vector2;
  QPointer<engine::Text> _messageText;
  bool _isNotNull = false;
};

}  // namespace com::vantrel
