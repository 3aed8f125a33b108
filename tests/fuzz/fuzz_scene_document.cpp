// Scene documents with every component the app registers known: a document that builds is saved,
// the save is built again, and the two saves must match.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/scene_document.h"
#include "engine/ui/engine_components.h"
#include "net/net_components.h"
#include "records/message_receiver.h"
#include "records/sing_sound.h"
#include "shell/shell_components.h"
#include "shell/shell_ui_components.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using engine::Node;

// Prefab references resolve against an empty assets folder, so no input reads a shipped file.
struct World {
  QTemporaryDir assets;
  engine::Engine engine;
  World() {
    // The folder must exist before its path is handed to the application, since an invalid
    // temporary folder would leave prefab lookups without a known empty root.
    if (!assets.isValid()) pelmora::fuzz::Violated("no temporary folder");
    engine::Application::setAssetsPath(assets.path());
    engine::RegisterEngineComponents();
    com::vantrel::pelmora::RegisterShellUiComponents();
    com::vantrel::pelmora::RegisterShellComponents();
    net::RegisterNetComponents();
    engine::ComponentRegistry::Ensure<com::vantrel::pelmora::DataBase::MessageReceiver>();
    engine::ComponentRegistry::Ensure<com::vantrel::pelmora::DataBase::SingSound>();
  }
};

// Owns the root nodes that Build puts in the list. The destructor runs on every return path, so
// whatever the list holds after a Build is freed before the next input.
struct Roots {
  std::vector<Node*> nodes;
  ~Roots() {
    for (Node* n : nodes) delete n;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmora::fuzz::StartApp(true);
  // Built after the application object, so at exit it is destroyed before it: function statics go
  // in reverse order of construction.
  static World world;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QJsonDocument parsed =
      QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!parsed.isObject()) return 0;
  Roots first;
  engine::SceneError error;
  // A refusal here is an ordinary outcome for arbitrary input, while a refusal of our own save
  // further down ends the run.
  if (!engine::SceneDocument::Build(parsed.object(), "fuzz", first.nodes, error)) return 0;
  const QJsonObject saved = engine::SceneDocument::Save(first.nodes);
  Roots second;
  if (!engine::SceneDocument::Build(saved, "saved", second.nodes, error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error.text()));
    pelmora::fuzz::Violated("a saved document does not build again");
  }
  // Save is compared with save, not with the input, so the input may be written in a form that
  // Save would not produce.
  if (engine::SceneDocument::Save(second.nodes) != saved) pelmora::fuzz::Violated("a document saves two ways");
  return 0;
}
