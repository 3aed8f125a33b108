/*
 * Loads typed assets from the assets folder or from bytes and shares them through one cache keyed
 * by type and path. LoadRaw decodes on the calling thread; StartAsync hands the work to
 * WorkerPool, and ProcessCompleted, run from the engine's input phase, stores the results and
 * finishes the waiting requests. The maps in State have no lock, so a worker job carries its own
 * copy of the loader and does not touch them. The Texture methods keep the pixels, the version and
 * the measured content in step.
 */
#include "engine/core/resources.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPointer>
#include <atomic>
#include <map>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/redraw.h"
#include "engine/core/worker_pool.h"

Q_LOGGING_CATEGORY(lcResources, "pelmora.resources")

namespace engine {

namespace {

// The order of the extensions is their precedence. A decoder returns null on failure and may put
// the reason in its second argument.
struct Loader {
  QStringList extensions;
  std::function<std::shared_ptr<void>(const QString&, QString&)> decode;
};

// A null asset means failure, and Decode then makes sure that error is not empty.
struct Decoded {
  std::shared_ptr<void> asset;
  QString file;
  QString error;
};

using CacheKey = std::pair<std::type_index, QString>;

// One decode serves all requests made for the same key while it runs.
struct InFlight {
  QFuture<Decoded> future;
  std::vector<std::shared_ptr<ResourceRequestBase>> requests;
};

struct State {
  std::map<std::type_index, Loader> loaders;
  std::map<std::type_index, std::function<std::shared_ptr<void>(const QByteArray&, const QString&, QString&)>> bytesDecoders;
  std::map<CacheKey, std::shared_ptr<void>> cache;
  std::map<CacheKey, InFlight> inFlight;
  // Turns null when the engine is destroyed, so a later engine gets its own hook even if it is
  // created at the same address.
  QPointer<Engine> hookedEngine;
  int imageLimitMb = 256;
  bool builtins = false;
};

State& S();

std::shared_ptr<void> ReadImage(QImageReader& reader, QString& error) {
  // Applies the orientation stored in the picture; it has to be set before the read.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    error = reader.errorString();
    return {};
  }
  // The scene graph uploads premultiplied pixels; converting here keeps that work off the main thread,
  // and so does measuring the transparent border, which the renderer then leaves out.
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRect content = Texture::MeasureContent(image);
  return std::make_shared<Texture>(std::move(image), content);
}

std::shared_ptr<void> DecodeImage(const QString& file, QString& error) {
  QImageReader reader(file);
  return ReadImage(reader, error);
}

std::shared_ptr<void> DecodeImageBytes(const QByteArray& bytes, const QString& name, QString& error) {
  QBuffer buffer;
  buffer.setData(bytes);
  // The buffer is declared before the reader, which uses it until the end of the function.
  buffer.open(QIODevice::ReadOnly);
  // The name gives only a first hint: "Photo.JPG" becomes "jpg".
  const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
  QImageReader reader(&buffer, format);
  if (!reader.canRead()) {
    // The extension may not say what the bytes are; the reader can tell most formats by content.
    buffer.seek(0);
    // Drops the hint that failed, so that detection is not tied to it.
    reader.setFormat(QByteArray());
    reader.setDecideFormatFromContent(true);
  }
  return ReadImage(reader, error);
}

}  // namespace

// Atomic because textures may be built on several workers at once. The first id is 1.
quint64 Texture::NextId() {
  static std::atomic<quint64> last{0};
  return ++last;
}

void Texture::Changed() {
  ++version_;
  // The measured rectangle described the old pixels and could cut off new ones.
  content_.reset();
  Redraw::Request();
}

void Texture::Replace(QImage image) {
  image_ = std::move(image);
  Changed();
}

// Returns the image for the caller to fill. Its pixels are either the old ones or uninitialised,
// so every pixel has to be written. The version is raised here, before that writing, and later
// writes through the reference are not counted.
QImage& Texture::Overwrite(QSize size, QImage::Format format) {
  // Memory is reused only when nobody shares it; writing to a shared image would first copy pixels
  // that are about to be replaced.
  if (image_.size() != size || image_.format() != format || !image_.isDetached()) image_ = QImage(size, format);
  Changed();
  return image_;
}

// Finds the smallest rectangle around all pixels that are not fully transparent, then widens it by
// the margin within the image. In an 8 by 8 image with visible pixels at x 2 to 4 and y 3 to 5, a
// margin of 1 gives x 1 to 5 and y 2 to 6. Each pixel is read as 32 bits with alpha, so the image
// must have such a format.
QRect Texture::MeasureContent(const QImage& premultiplied, int margin) {
  const int w = premultiplied.width(), h = premultiplied.height();
  // Starts inside out, so the first visible pixel sets all four edges; right stays -1 when there
  // is none.
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
    int x = 0;
    while (x < w && qAlpha(line[x]) == 0) ++x;
    if (x == w) continue;
    // Needs no lower bound, since this row is known to have a visible pixel at x.
    int last = w - 1;
    while (qAlpha(line[last]) == 0) --last;
    left = std::min(left, x);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return QRect();
  return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-margin, -margin, margin, margin).intersected(premultiplied.rect());
}

namespace {

bool ReadAll(const QString& file, QByteArray& bytes, QString& error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    error = f.errorString();
    return false;
  }
  bytes = f.readAll();
  return true;
}

// Runs on the first use of S(). AddLoader and AddBytesDecoder also go through S(), so what they
// register comes later and replaces a built-in entry for the same type.
void EnsureBuiltins(State& s) {
  if (s.builtins) return;
  s.builtins = true;
  QImageReader::setAllocationLimit(s.imageLimitMb);
  auto put = [&s](std::type_index t, QStringList ext, auto fn) {
    s.loaders[t] = Loader{std::move(ext), fn};
  };
  // With both a.png and a.jpg present, the path "a" gives the png, because it is listed first.
  put(std::type_index(typeid(Texture)), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("webp"), QStringLiteral("bmp")},
      &DecodeImage);
  put(std::type_index(typeid(TextAsset)),
      {QStringLiteral("txt"), QStringLiteral("json"), QStringLiteral("bytes"), QStringLiteral("csv"), QStringLiteral("xml")},
      [](const QString& file, QString& error) -> std::shared_ptr<void> {
        auto t = std::make_shared<TextAsset>();
        if (!ReadAll(file, t->bytes, error)) return {};
        return t;
      });
  s.bytesDecoders[std::type_index(typeid(Texture))] = &DecodeImageBytes;
  s.bytesDecoders[std::type_index(typeid(TextAsset))] = [](const QByteArray& bytes, const QString&,
                                                           QString&) -> std::shared_ptr<void> {
    auto t = std::make_shared<TextAsset>();
    t->bytes = bytes;
    return t;
  };
  // A json file can be loaded as text or as a document; the type in the cache key keeps the two
  // apart.
  put(std::type_index(typeid(JsonAsset)), {QStringLiteral("json")},
      [](const QString& file, QString& error) -> std::shared_ptr<void> {
        QByteArray bytes;
        if (!ReadAll(file, bytes, error)) return {};
        QJsonParseError pe;
        auto j = std::make_shared<JsonAsset>();
        j->document = QJsonDocument::fromJson(bytes, &pe);
        if (pe.error != QJsonParseError::NoError) {
          error = QStringLiteral("%1 at offset %2").arg(pe.errorString()).arg(pe.offset);
          return {};
        }
        return j;
      });
}

State& S() {
  static State s;
  EnsureBuiltins(s);
  return s;
}

// A resource path is relative and stays inside the assets folder.
bool Acceptable(const QString& path) {
  // Only a whole part equal to ".." is refused, so "a/../b" fails while "a..b" passes.
  if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char('\\'))) return false;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (const QString& p : parts)
    if (p == QLatin1String("..")) return false;
  return true;
}

// Tries the path with each extension added before the path as given: "pics/a.png" is first looked
// for as "pics/a.png.png". An exact name counts only if its own extension is in the list, whatever
// its case. An empty result means not found.
QString ResolveWith(const QStringList& extensions, const QString& path) {
  if (!Acceptable(path)) return {};
  const QString base = Application::assetsPath() + QLatin1Char('/') + path;
  for (const QString& ext : extensions) {
    const QString candidate = base + QLatin1Char('.') + ext;
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  const QFileInfo exact(base);
  if (exact.isFile() && extensions.contains(exact.suffix(), Qt::CaseInsensitive)) return base;
  return {};
}

// Uses only its arguments and the disk, not the shared maps, which lets StartAsync run it on a
// worker.
Decoded Decode(const Loader& loader, const QString& path) {
  Decoded d;
  d.file = ResolveWith(loader.extensions, path);
  if (d.file.isEmpty()) {
    d.error = QStringLiteral("no resource \"%1\"").arg(path);
    return d;
  }
  d.asset = loader.decode(d.file, d.error);
  if (!d.asset && d.error.isEmpty()) d.error = QStringLiteral("could not decode");
  // Both values are filled in at once, so a percent sign in the file name is not taken for a
  // placeholder.
  if (!d.asset) d.error = QStringLiteral("%1: %2").arg(d.file, d.error);
  return d;
}

// Without an engine nothing is recorded, so the next StartAsync that gets here tries again; until
// then results wait for a direct call of ProcessCompleted.
void EnsureFrameHook(State& s) {
  Engine* e = Engine::Instance();
  if (!e || s.hookedEngine == e) return;
  s.hookedEngine = e;
  e->AddPhaseHook(Phase::Input, [] { Resources::ProcessCompleted(); });
}

}  // namespace

// Replaces the loader for the type but leaves cached assets as they are.
void Resources::AddLoader(std::type_index type, const QStringList& extensions, RawDecoder decode) {
  S().loaders[type] = Loader{extensions, std::move(decode)};
}

void Resources::AddBytesDecoder(std::type_index type, RawBytesDecoder decode) {
  S().bytesDecoders[type] = std::move(decode);
}

std::shared_ptr<void> Resources::DecodeRaw(std::type_index type, const QByteArray& bytes, const QString& name,
                                           QString& error) {
  std::function<std::shared_ptr<void>(const QByteArray&, const QString&, QString&)> decode;
  {
    // Registration happens at start-up on the main thread; decoding may run on any thread.
    const State& s = S();
    auto it = s.bytesDecoders.find(type);
    if (it == s.bytesDecoders.end()) {
      error = QStringLiteral("%1: no decoder for this type").arg(name);
      return {};
    }
    decode = it->second;
  }
  auto asset = decode(bytes, name, error);
  if (!asset) error = QStringLiteral("%1: %2").arg(name, error.isEmpty() ? QStringLiteral("could not decode") : error);
  return asset;
}

QString Resources::ResolveFor(std::type_index type, const QString& path) {
  auto it = S().loaders.find(type);
  return it == S().loaders.end() ? QString() : ResolveWith(it->second.extensions, path);
}

// The key is the path as written, so "a" and "a.png" are cached separately even when they lead to
// the same file. A failure is not cached, and the next call reads the disk again.
std::shared_ptr<void> Resources::LoadRaw(std::type_index type, const QString& path) {
  State& s = S();
  const CacheKey key{type, path};
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  auto lit = s.loaders.find(type);
  if (lit == s.loaders.end()) {
    qCWarning(lcResources) << "no loader for the type of" << path;
    return {};
  }
  Decoded d = Decode(lit->second, path);
  if (!d.asset) {
    qCWarning(lcResources).noquote() << d.error;
    return {};
  }
  s.cache[key] = d.asset;
  return d.asset;
}

void Resources::StartAsync(std::type_index type, const QString& path, std::shared_ptr<ResourceRequestBase> request) {
  State& s = S();
  request->path_ = path;
  const CacheKey key{type, path};
  if (auto it = s.cache.find(key); it != s.cache.end()) {
    request->raw_ = it->second;
    // A cached asset finishes the request before StartAsync returns, so callers must expect a
    // request that is already done.
    request->Finish();
    return;
  }
  auto lit = s.loaders.find(type);
  if (lit == s.loaders.end()) {
    qCWarning(lcResources) << "no loader for the type of" << path;
    request->Finish(QStringLiteral("no loader for \"%1\"").arg(path));
    return;
  }
  EnsureFrameHook(s);
  auto fit = s.inFlight.find(key);
  // A second request for a key still being decoded joins the first instead of starting another
  // job.
  if (fit == s.inFlight.end()) {
    InFlight f;
    f.future = WorkerPool::Run([loader = lit->second, path] { return Decode(loader, path); });
    fit = s.inFlight.emplace(key, std::move(f)).first;
  }
  fit->second.requests.push_back(std::move(request));
}

void Resources::ProcessCompleted() {
  State& s = S();
  // Finished entries leave the map before any request is finished, so a load started from Finish
  // cannot disturb the loop over the map.
  std::vector<std::pair<CacheKey, InFlight>> done;
  for (auto it = s.inFlight.begin(); it != s.inFlight.end();) {
    if (it->second.future.isFinished()) {
      done.emplace_back(it->first, std::move(it->second));
      it = s.inFlight.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, f] : done) {
    Decoded d = f.future.result();
    if (d.asset) {
      // A synchronous load of the same path may have finished first; keep the one already shared.
      auto [cit, inserted] = s.cache.emplace(key, d.asset);
      if (!inserted) d.asset = cit->second;
    } else {
      // Logged once per decode, however many requests waited for it; each of them still gets the
      // error.
      qCWarning(lcResources).noquote() << d.error;
    }
    for (auto& r : f.requests) {
      r->raw_ = d.asset;
      r->Finish(d.error);
    }
  }
}

// Counts decodes, not requests, including those finished but not yet delivered.
int Resources::pendingCount() { return int(S().inFlight.size()); }

int Resources::UnloadUnused() {
  int dropped = 0;
  for (auto it = S().cache.begin(); it != S().cache.end();) {
    // A count of 1 means that only the cache holds the asset. One released by an entry dropped
    // later in this pass stays until the next call.
    if (it->second.use_count() == 1) {
      it = S().cache.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

void Resources::setImageAllocationLimit(int megabytes) {
  // S() comes first here, so the default limit set on first use cannot overwrite the new one. The
  // limit applies to every QImageReader in the process.
  S().imageLimitMb = megabytes;
  QImageReader::setAllocationLimit(megabytes);
}

int Resources::imageAllocationLimit() { return S().imageLimitMb; }

}  // namespace engine
