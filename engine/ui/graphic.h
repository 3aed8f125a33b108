#pragma once
// What is drawn: Graphic (an invisible hit area unless a subclass draws), Image and RawImage.
// The renderer watches visualVersion() to tell when a graphic must be drawn again.
#include <QString>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/enum_value.h"
#include "engine/core/math.h"
#include "engine/core/redraw.h"
#include "engine/core/resources.h"

namespace engine {

class Graphic : public Component {
  Q_OBJECT
  Q_PROPERTY(engine::Color color READ color WRITE setColor)
  Q_PROPERTY(bool raycastTarget READ raycastTarget WRITE setRaycastTarget)

 public:
  Color color() const { return color_; }
  void setColor(Color c);
  float alpha() const { return color_.a; }
  void setAlpha(float a);
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool v) { raycastTarget_ = v; }

  // A colour that transitions (pressed, disabled, a toggle's check mark) multiply into the
  // graphic's own, so that they never overwrite what the scene or the code set.
  Color tint() const { return tint_; }
  void setTint(Color c);
  // The colour drawn: color() times tint().
  Color drawColor() const;

  quint64 visualVersion() const { return version_; }
  // Whether a point in the node's local space hits this graphic.
  virtual bool HitTest(Vec2 local) const;
  // The size the content would like (layout and SetNativeSize); zero when it has none.
  virtual Vec2 preferredSize() const { return {}; }

 protected:
  void MarkVisualDirty() {
    ++version_;
    Redraw::Request();
  }

 private:
  Color color_;
  Color tint_;
  bool raycastTarget_ = true;
  quint64 version_ = 1;
};

class Image : public Graphic {
  Q_OBJECT
  Q_PROPERTY(QString sprite READ sprite WRITE setSprite)
  Q_PROPERTY(Type type READ type WRITE setType)
  Q_PROPERTY(FillMethod fillMethod READ fillMethod WRITE setFillMethod)
  Q_PROPERTY(float fillAmount READ fillAmount WRITE setFillAmount)
  Q_PROPERTY(int fillOrigin READ fillOrigin WRITE setFillOrigin)
  Q_PROPERTY(bool fillClockwise READ fillClockwise WRITE setFillClockwise)
  Q_PROPERTY(bool preserveAspect READ preserveAspect WRITE setPreserveAspect)

 public:
  enum Type : int { Simple, Filled };
  Q_ENUM(Type)
  // Origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right,
  // 2 top, 3 left.
  enum FillMethod : int { Horizontal, Vertical, Radial360 };
  Q_ENUM(FillMethod)

  // The resource path of the picture ("CardImgs/apple"); empty draws a plain rectangle.
  QString sprite() const { return sprite_; }
  void setSprite(const QString& path);
  std::shared_ptr<Texture> texture() const { return texture_; }
  void setTexture(std::shared_ptr<Texture> t, const QString& path = {});

  Type type() const { return type_; }
  void setType(Type t);
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m);
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float v);
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int v);
  bool fillClockwise() const { return clockwise_; }
  void setFillClockwise(bool v);
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool v);

  // Gives the node the picture's own size.
  Q_INVOKABLE void SetNativeSize();
  Vec2 preferredSize() const override;

 private:
  QString sprite_;
  std::shared_ptr<Texture> texture_;
  Type type_ = Simple;
  FillMethod fillMethod_ = Horizontal;
  float fillAmount_ = 1;
  int fillOrigin_ = 0;
  bool clockwise_ = true;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
  Q_OBJECT
  Q_PROPERTY(QString texturePath READ texturePath WRITE setTexturePath)
  Q_PROPERTY(engine::Rect uvRect READ uvRect WRITE setUvRect)
  Q_PROPERTY(bool preserveAspect READ preserveAspect WRITE setPreserveAspect)

 public:
  QString texturePath() const { return path_; }
  void setTexturePath(const QString& path);
  std::shared_ptr<Texture> texture() const { return texture_; }
  void setTexture(std::shared_ptr<Texture> t);
  // The part of the texture shown, in fractions of its size, (0,0) at the bottom-left.
  Rect uvRect() const { return uv_; }
  void setUvRect(Rect r);
  // Fits the shown part into the rectangle, centred, at its own aspect.
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool v);
  Q_INVOKABLE void SetNativeSize();
  Vec2 preferredSize() const override;

 private:
  QString path_;
  std::shared_ptr<Texture> texture_;
  Rect uv_{0, 0, 1, 1};
  bool preserveAspect_ = false;
};

}  // namespace engine
