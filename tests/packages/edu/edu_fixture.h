#pragma once
// The edu runtime's folders in a temporary place (persistent data with its update folder, the
// temporary cache, the shipped data), a throwaway trusted key, and makers of what the content
// servers send: signed group packages, bundle zips, index files.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>

#include <map>

#include "packages/edu/assets.h"
#include "packages/edu/dispatcher.h"
#include "packages/edu/fetch.h"
#include "packages/edu/group_package.h"
#include "packages/edu/utility.h"
#include "packages/edu/versions.h"
#include "packages/package_installer.h"
#include "packages/zip_archive.h"
#include "engine/core/worker_pool.h"
#include "engine/ui/engine_components.h"
#include "tests/engine/engine_fixture.h"

namespace Plugins::Tamsor::test {

using Files = std::map<QString, QByteArray>;

class EduTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterEngineComponents();
    ASSERT_TRUE(dirs_.isValid());
    engine::Application::setPersistentDataPath(dirs_.filePath("persistent"));
    engine::Application::setTemporaryCachePath(dirs_.filePath("cache"));
    engine::Application::setStreamingAssetsPath(dirs_.filePath("shipped"));
    engine::Application::setPlatform("Linux");
    // The tests' servers are development servers on this machine.
    Fetch::allowLoopbackHttp = true;
    QDir().mkpath(Utility::updatePath());
    QDir().mkpath(dirs_.filePath("cache"));
    QDir().mkpath(dirs_.filePath("shipped"));
    auto keys = std::make_shared<packages::TrustedKeys>();
    QString error;
    ASSERT_TRUE(keys->AddPem(key_.PublicPem(), &error));
    GroupPackage::SetTrustedKeys(keys);
    Assets::sceneTypes = [](const QString& type) { return type == "Image" || type == "Text" || type == "RectTransform"; };
    Assets::Initialize({}, {});
  }
  void TearDown() override {
    gate_.release(Dispatcher::kMaxJobs);
    Dispatcher::Drain();
    Dispatcher::Pump();
    Assets::Initialize({}, {});
    Fetch::allowLoopbackHttp = false;
    Assets::sceneTypes = nullptr;
    Assets::onSceneLoaded = nullptr;
    Assets::onSceneUnloaded = nullptr;
    GroupPackage::SetTrustedKeys(nullptr);
    engine::WorkerPool::Drain();
    EngineTest::TearDown();
  }

  QString Update(const QString& name = {}) const { return Utility::updatePath() + name; }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A zip of `files`, as bytes.
  QByteArray Zip(const Files& files) {
    const QString path = dirs_.filePath("made-%1.zip").arg(made_++);
    QString error;
    auto writer = packages::ZipWriter::Create(path, 6, &error);
    EXPECT_TRUE(writer) << error.toStdString();
    for (const auto& [name, bytes] : files) EXPECT_TRUE(writer->AddBytes(name.toStdString(), bytes).isEmpty());
    EXPECT_TRUE(writer->Close().isEmpty());
    return Read(path);
  }
  // A group package `id` of `files`, signed with the test key (or with another key).
  QByteArray Group(const QString& id, const Files& files, bool foreignKey = false) {
    const QString src = dirs_.filePath("src-%1").arg(made_++);
    for (const auto& [name, bytes] : files) Write(src + "/" + name, bytes);
    const QString out = dirs_.filePath("group-%1.zip").arg(made_++);
    const packages::SigningKey other = packages::SigningKey::Generate();
    const QString error = packages::PackageBuilder::Pack(src, id, 1, foreignKey ? other : key_, out);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return Read(out);
  }
  // A manifest bundle of a group listing `bundles`.
  QByteArray ManifestBundle(const QStringList& bundles) {
    QJsonObject m{{"bundles", QJsonArray::fromStringList(bundles)}, {"dependencies", QJsonObject()}};
    return Zip({{"AssetBundleManifest", QJsonDocument(m).toJson()}});
  }
  // An index listing `assets` as {bundle, dir, name}.
  static QByteArray Index(const QStringList& bundles, const QStringList& dirs,
                          const std::vector<std::tuple<int, int, QString>>& assets) {
    QJsonArray list;
    for (const auto& [b, d, n] : assets) list.append(QJsonObject{{"bundle", b}, {"dir", d}, {"name", n}});
    return QJsonDocument(QJsonObject{{"assets", list},
                                     {"bundles", QJsonArray::fromStringList(bundles)},
                                     {"dirs", QJsonArray::fromStringList(dirs)},
                                     {"hashs", QJsonArray()}})
        .toJson();
  }
  // Installs group `group` with one bundle `bundle` holding `files` under `dir`.
  void InstallGroup(const QString& group, const QString& bundle, const QString& dir, const Files& files) {
    Write(Update(group), ManifestBundle({bundle}));
    Files inBundle;
    std::vector<std::tuple<int, int, QString>> entries;
    for (const auto& [name, bytes] : files) {
      inBundle[dir + "/" + name] = bytes;
      entries.emplace_back(0, 0, name);
    }
    Write(Update(bundle), Zip(inBundle));
    Write(Update(Versions::IndexFileName(group)), Index({bundle}, {dir}, entries));
  }

  template <class F>
  bool Until(F done, int ms = 10000) {
    return FramesUntil([&] {
      QCoreApplication::processEvents();
      return done();
    }, ms);
  }

  // Holds every place of the unpacking road until Release, so that a job waits its turn.
  void HoldDispatcher() {
    for (int i = 0; i < Dispatcher::kMaxJobs; ++i) Dispatcher::Run([this] { gate_.acquire(); }, {});
    ASSERT_TRUE(Until([] { return Dispatcher::running() == Dispatcher::kMaxJobs; }));
  }
  void ReleaseDispatcher() { gate_.release(Dispatcher::kMaxJobs); }

  QTemporaryDir dirs_;
  packages::SigningKey key_ = packages::SigningKey::Generate();
  int made_ = 0;
  QSemaphore gate_;
};

}  // namespace Plugins::Tamsor::test
