#pragma once
// Shipped content by path: "CardImgs/apple" is <assets>/CardImgs/apple.<ext>, with the extensions
// that the asset type's loader registered, tried in order (a path that already names an existing
// file with its extension is taken as it is).
//
//   auto tex = engine::Resources::Load<engine::Texture>("CardImgs/apple");   // blocks
//   auto req = engine::Resources::LoadAsync<engine::Texture>("CardImgs/apple");
//   co_await req;  ...  req->asset()
//
// A loader's decode function runs on a worker thread and must touch nothing but the file it is
// given. Loaded assets are cached by type and path and shared; UnloadUnused drops those that
// nobody else holds. Async completions are delivered on the main thread, in the input phase of
// the next frame (or whenever ProcessCompleted is called). A path that finds no file gives an
// empty result and a log line; paths never leave the assets folder.
#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include "engine/core/async_operation.h"

namespace engine {

// A decoded image, ready to be uploaded by the renderer.
//
// A picture drawn at run time (a video, a canvas) changes its pixels in place: the texture stays
// the same object with the same id, and its version counts the changes, so that a renderer keeps
// one upload for it and renews that upload, instead of taking each frame for a new picture.
class Texture {
 public:
  explicit Texture(QImage image) : image_(std::move(image)), id_(NextId()) {}
  // `content`: where the image has pixels that are not fully transparent (see contentRect).
  Texture(QImage image, QRect content) : image_(std::move(image)), content_(content), id_(NextId()) {}
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  const QImage& image() const { return image_; }
  // The part of the image a renderer must draw: the rest is fully transparent. The whole image
  // when nobody measured it (pictures drawn at run time).
  QRect contentRect() const { return content_.value_or(image_.rect()); }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  QSize size() const { return image_.size(); }
  // Identifies this texture for as long as it lives, whatever happens to its pixels; never reused.
  quint64 id() const { return id_; }
  // Counts the changes of the pixels.
  quint64 version() const { return version_; }

  // Takes `image` as the new pixels (of any size).
  void Replace(QImage image);
  // The image to write the new pixels into, all of them: of `size` and `format`, and with whatever
  // pixels it held before. The buffer is reused when nothing else shares it, and a fresh one is
  // made when the renderer still shows the old pixels, so those are never copied for nothing.
  QImage& Overwrite(QSize size, QImage::Format format);

  // The smallest rectangle around the pixels that are not fully transparent, grown by `margin`
  // pixels (within the image) so that smooth scaling still fades out into transparency at its
  // edges. Empty for an image that is fully transparent.
  static QRect MeasureContent(const QImage& premultiplied, int margin = 2);

 private:
  static quint64 NextId();
  void Changed();

  QImage image_;
  std::optional<QRect> content_;
  quint64 id_;
  quint64 version_ = 1;
};

// A text or binary file.
struct TextAsset {
  QByteArray bytes;
  QString text() const { return QString::fromUtf8(bytes); }
};

struct JsonAsset {
  QJsonDocument document;
};

class ResourceRequestBase : public AsyncOperation {
 public:
  const QString& path() const { return path_; }

 protected:
  friend class Resources;
  QString path_;
  std::shared_ptr<void> raw_;
};

// The handle of one LoadAsync call. asset() is empty until done, and stays empty on failure.
template <class T>
class ResourceRequest : public ResourceRequestBase {
 public:
  std::shared_ptr<T> asset() const { return std::static_pointer_cast<T>(raw_); }
};

class Resources {
 public:
  // Decodes the file at `filePath`; on failure returns nothing and sets `error`.
  template <class T>
  using Decoder = std::function<std::shared_ptr<T>(const QString& filePath, QString& error)>;

  // Registers (or replaces) the loader of asset type T.
  template <class T>
  static void RegisterLoader(const QStringList& extensions, Decoder<T> decode) {
    AddLoader(std::type_index(typeid(T)), extensions,
              [decode = std::move(decode)](const QString& file, QString& error) -> std::shared_ptr<void> {
                return decode(file, error);
              });
  }

  // Decodes content that is not a file of its own (an entry of an archive); `name` is the
  // content's file name, for its extension and for messages. Any thread, like a file decoder.
  template <class T>
  using BytesDecoder = std::function<std::shared_ptr<T>(const QByteArray& bytes, const QString& name, QString& error)>;
  template <class T>
  static void RegisterBytesDecoder(BytesDecoder<T> decode) {
    AddBytesDecoder(std::type_index(typeid(T)),
                    [decode = std::move(decode)](const QByteArray& bytes, const QString& name,
                                                 QString& error) -> std::shared_ptr<void> { return decode(bytes, name, error); });
  }
  // Nothing (with `error`) when the bytes do not decode or T has no bytes decoder. Never cached:
  // whoever decodes holds the result.
  template <class T>
  static std::shared_ptr<T> DecodeBytes(const QByteArray& bytes, const QString& name, QString& error) {
    return std::static_pointer_cast<T>(DecodeRaw(std::type_index(typeid(T)), bytes, name, error));
  }

  template <class T>
  static std::shared_ptr<T> Load(const QString& path) {
    return std::static_pointer_cast<T>(LoadRaw(std::type_index(typeid(T)), path));
  }

  template <class T>
  static std::shared_ptr<ResourceRequest<T>> LoadAsync(const QString& path) {
    auto request = std::make_shared<ResourceRequest<T>>();
    StartAsync(std::type_index(typeid(T)), path, request);
    return request;
  }

  // The file that `path` resolves to for asset type T; empty when there is none.
  template <class T>
  static QString Resolve(const QString& path) {
    return ResolveFor(std::type_index(typeid(T)), path);
  }

  // Drops cached assets that nobody holds any more; returns how many were dropped.
  static int UnloadUnused();
  // Delivers the async loads that have finished; the frame loop calls this once a frame.
  static void ProcessCompleted();
  static int pendingCount();

  // Images larger than this are refused when decoded (in megabytes of decoded pixels).
  static void setImageAllocationLimit(int megabytes);
  static int imageAllocationLimit();

 private:
  using RawDecoder = std::function<std::shared_ptr<void>(const QString&, QString&)>;
  using RawBytesDecoder = std::function<std::shared_ptr<void>(const QByteArray&, const QString&, QString&)>;
  static void AddLoader(std::type_index type, const QStringList& extensions, RawDecoder decode);
  static void AddBytesDecoder(std::type_index type, RawBytesDecoder decode);
  static std::shared_ptr<void> DecodeRaw(std::type_index type, const QByteArray& bytes, const QString& name,
                                         QString& error);
  static std::shared_ptr<void> LoadRaw(std::type_index type, const QString& path);
  static void StartAsync(std::type_index type, const QString& path, std::shared_ptr<ResourceRequestBase> request);
  static QString ResolveFor(std::type_index type, const QString& path);
};

}  // namespace engine
