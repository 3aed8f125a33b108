#pragma once
// The way into the edu runtime (EduEntry: its button loads scene "t01" at once, not through the
// loading screen) and a loading display the core code can use on its own screens (EduLoading).
#include <QPointer>

#include "engine/core/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace com::vantrel::starter::edu {

class EduEntry : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Button* entry READ entry WRITE setEntry)
 public:
  engine::Button* entry() const { return entry_; }
  void setEntry(engine::Button* b) { entry_ = b; }
  // Loads "t01"; false when the scene cannot be loaded.
  static bool OnEntryEduApp();

 protected:
  void Start() override;

 private:
  QPointer<engine::Button> entry_;
};

class EduLoading : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Slider* loadingSlider READ loadingSlider WRITE setLoadingSlider)
  Q_PROPERTY(engine::Text* loadPercentTxt READ loadPercentTxt WRITE setLoadPercentTxt)
 public:
  engine::Slider* loadingSlider() const { return slider_; }
  void setLoadingSlider(engine::Slider* s) { slider_ = s; }
  engine::Text* loadPercentTxt() const { return text_; }
  void setLoadPercentTxt(engine::Text* t) { text_ = t; }
  Q_INVOKABLE void UpdateSlider(double value);

 private:
  QPointer<engine::Slider> slider_;
  QPointer<engine::Text> text_;
};

// Registers the edu runtime's components by name, so that scene "t01" and bundle scenes can name them.
void RegisterEduComponents();

}  // namespace com::vantrel::starter::edu
