#pragma once
// Draws the particles of the particle system on its own object inside the UI: one quad per live
// particle, placed, turned, sized and coloured from the particle, with the texture sheet's frame
// as its UV rectangle. The quads are painted into the graphic's own texture once a frame, in
// place, so the renderer renews one upload.
//
// The picture of a particle is `particleTexture` (a file under the app's assets) when set, else
// the picture of `particleSprite` (a resource path, as an Image's sprite). Lesson code sets the
// system's maximum count and the node's size, so the particles drawn and the painted texture
// are bounded.
#include <QImage>
#include <QString>

#include <vector>

#include "engine/anim/particle_system.h"
#include "engine/ui/graphic.h"

namespace com::vantrel::starter {

class UIParticleSystem : public engine::RawImage {
  Q_OBJECT
  Q_PROPERTY(QString particleTexture READ particleTexture WRITE setParticleTexture)
  Q_PROPERTY(QString particleSprite READ particleSprite WRITE setParticleSprite)

 public:
  // A burst in a lesson is tens to hundreds of particles.
  static constexpr int kMaxParticles = 10000;
  // The painted texture is stretched over the node; past a screen's size it is painted smaller.
  static constexpr int kMaxPaintSide = 2048;

  struct Quad {
    engine::Vec2 corners[4];  // (-,-), (-,+), (+,+), (+,-)
    engine::Vec2 uvs[4];
    engine::Color color;
  };
  // (x, y, z, w): the UV rectangle of a particle's sheet frame; x, y the lower corner.
  struct UvRect {
    float x, y, z, w;
  };

  static UvRect SheetFrame(const engine::TextureSheetAnimation& sheet, const engine::Particle& particle);

  QString particleTexture() const { return texturePath_; }
  void setParticleTexture(const QString& path);
  QString particleSprite() const { return spritePath_; }
  void setParticleSprite(const QString& path);
  // The picture the particles show: the texture when set, else the sprite's; null when neither.
  QImage shownImage() const;

  // False when the object has no particle system; the component then disables itself.
  bool Initialize();
  // Builds the quads of the live particles.
  void Rebuild();
  const std::vector<Quad>& quads() const { return quads_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Paint();

  QString texturePath_;
  QImage particleImage_;
  QString spritePath_;
  std::shared_ptr<engine::Texture> sprite_;
  engine::ParticleSystem* system_ = nullptr;
  std::vector<engine::Particle> buffer_;
  std::vector<Quad> quads_;
  std::shared_ptr<engine::Texture> painted_;
  bool paintedEmpty_ = false;
};

}  // namespace com::vantrel::starter
