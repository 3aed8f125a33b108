/*
 * Setters compare the new value with the stored one and return early when nothing visible changes,
 * so the version and the redraw request move only on real changes. Paths go through
 * Resources::Load and end in setTexture, the one place where a texture is swapped. Sizes are read
 * from the texture on demand, and without one they are zero.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/node.h"

namespace engine {

void Graphic::setColor(Color c) {
  if (c == color_) return;
  color_ = c;
  MarkVisualDirty();
}

void Graphic::setAlpha(float a) {
  Color c = color_;
  c.a = a;
  setColor(c);
}

void Graphic::setTint(Color c) {
  if (c == tint_) return;
  tint_ = c;
  MarkVisualDirty();
}

Color Graphic::drawColor() const {
  return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

// Colour, texture and raycastTarget play no part here; a graphic without a node is never hit.
bool Graphic::HitTest(Vec2 local) const { return node() && node()->rect().Contains(local); }

// ---- Image ----------------------------------------------------------------------------------------

void Image::setSprite(const QString& path) {
  // A path whose load gave no texture is tried again when set again; one that has its texture is
  // not reloaded.
  if (path == sprite_ && (texture_ || path.isEmpty())) return;
  setTexture(path.isEmpty() ? nullptr : Resources::Load<Texture>(path), path);
}

void Image::setTexture(std::shared_ptr<Texture> t, const QString& path) {
  // The path is stored before the comparison, since two paths may lead to the same texture.
  sprite_ = path;
  if (t == texture_) return;
  texture_ = std::move(t);
  MarkVisualDirty();
}

void Image::setType(Type t) {
  if (!AcceptEnum(t, "type")) return;
  if (t == type_) return;
  type_ = t;
  MarkVisualDirty();
}

void Image::setFillMethod(FillMethod m) {
  if (!AcceptEnum(m, "fillMethod")) return;
  if (m == fillMethod_) return;
  fillMethod_ = m;
  MarkVisualDirty();
}

void Image::setFillAmount(float v) {
  // Clamped before comparing, so 1.3 on a full image counts as no change.
  v = std::clamp(v, 0.f, 1.f);
  if (v == fillAmount_) return;
  fillAmount_ = v;
  MarkVisualDirty();
}

void Image::setFillOrigin(int v) {
  if (v == fillOrigin_) return;
  fillOrigin_ = v;
  MarkVisualDirty();
}

void Image::setFillClockwise(bool v) {
  if (v == clockwise_) return;
  clockwise_ = v;
  MarkVisualDirty();
}

void Image::setPreserveAspect(bool v) {
  if (v == preserveAspect_) return;
  preserveAspect_ = v;
  MarkVisualDirty();
}

Vec2 Image::preferredSize() const {
  return texture_ ? Vec2(float(texture_->width()), float(texture_->height())) : Vec2();
}

void Image::SetNativeSize() {
  if (!texture_ || !node()) return;
  node()->SetSizeWithCurrentAnchors(0, float(texture_->width()));
  node()->SetSizeWithCurrentAnchors(1, float(texture_->height()));
}

// ---- RawImage -------------------------------------------------------------------------------------

void RawImage::setTexturePath(const QString& path) {
  path_ = path;
  setTexture(path.isEmpty() ? nullptr : Resources::Load<Texture>(path));
}

void RawImage::setTexture(std::shared_ptr<Texture> t) {
  if (t == texture_) return;
  texture_ = std::move(t);
  MarkVisualDirty();
}

void RawImage::setUvRect(Rect r) {
  if (r == uv_) return;
  uv_ = r;
  MarkVisualDirty();
}

void RawImage::setPreserveAspect(bool v) {
  if (v == preserveAspect_) return;
  preserveAspect_ = v;
  MarkVisualDirty();
}

Vec2 RawImage::preferredSize() const {
  // Only the shown part counts: a 200 by 100 texture with a uv width of 0.5 and height of 1
  // prefers 100 by 100.
  return texture_ ? Vec2(texture_->width() * uv_.width, texture_->height() * uv_.height) : Vec2();
}

void RawImage::SetNativeSize() {
  if (!texture_ || !node()) return;
  const Vec2 s = preferredSize();
  node()->SetSizeWithCurrentAnchors(0, s.x);
  node()->SetSizeWithCurrentAnchors(1, s.y);
}

}  // namespace engine
