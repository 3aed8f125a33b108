// lesson-pack: makes signing keys, packs and signs lesson packages, checks them and installs them,
// with the same library code as the app.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <map>
#include <optional>

#include "packages/package_installer.h"

namespace {

using packages::PackageBuilder;
using packages::PackageInstaller;
using packages::SigningKey;
using packages::TrustedKeys;

constexpr char kUsage[] =
    "usage: lesson-pack COMMAND ...\n"
    "  keygen --out KEY                                   write KEY (private, 0600) and KEY.pub\n"
    "  pack DIR --id ID --version N --key KEY --out FILE.zip\n"
    "  verify FILE.zip --trusted PUB\n"
    "  install FILE.zip --into LESSONS_DIR --trusted PUB [--id ID] [--version N]\n"
    "Each command takes --help.\n";

// Needs an entry for each command in kOptions: Main looks the text up with at(), which throws when
// the key is absent.
const std::map<QString, QString> kCommandHelp = {
    {"keygen", "usage: lesson-pack keygen --out KEY\n"
               "Writes a new Ed25519 private key to KEY (mode 0600) and its public key to KEY.pub.\n"},
    {"pack", "usage: lesson-pack pack DIR --id ID --version N --key KEY --out FILE.zip\n"
             "Packs every file below DIR with a manifest signed by the private key KEY.\n"},
    {"verify", "usage: lesson-pack verify FILE.zip --trusted PUB\n"
               "Checks the package's signature against the public key PUB and its manifest.\n"},
    {"install", "usage: lesson-pack install FILE.zip --into LESSONS_DIR --trusted PUB [--id ID] [--version N]\n"
                "Installs the package as LESSONS_DIR/ID; ID defaults to the file name without extension.\n"},
};

// Returns the exit code for a refused command, so that callers can write "return Refuse(...)".
int Refuse(const QString& why) {
  std::fprintf(stderr, "lesson-pack: %s\n", why.toLocal8Bit().constData());
  return 1;
}

struct Args {
  QStringList positional;
  std::map<QString, QString> options;
  bool help = false;
};

// Sorts the words after the command into options and positional paths. Returns nullopt with *error
// set for an option not in known or one without a value. Values come as a separate word:
// "--out=KEY" is looked up as "out=KEY" and refused.
std::optional<Args> Parse(const QStringList& list, const QStringList& known, QString* error) {
  Args args;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString& a = list[i];
    if (a == "--help" || a == "-h") {
      args.help = true;
    } else if (a.startsWith("--")) {
      if (!known.contains(a.mid(2))) {
        *error = QStringLiteral("unknown option %1").arg(a);
        return std::nullopt;
      }
      if (i + 1 >= list.size()) {
        *error = QStringLiteral("%1 needs a value").arg(a);
        return std::nullopt;
      }
      // Takes the next word whatever it looks like, so a value may begin with "--". A repeated
      // option keeps its last value.
      args.options[a.mid(2)] = list[++i];
    } else {
      args.positional << a;
    }
  }
  return args;
}

// Accepts 0 to 2147483647; "-1", "1.5" and larger numbers give nullopt.
std::optional<std::int32_t> ParseVersion(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}

// Runs one command and returns the exit code: 2 when no command is given, 1 for a refusal, 0 for
// success or help. The arguments are checked in full before any command touches a file.
int Main(const QStringList& argv) {
  if (argv.size() < 2 || argv[1] == "--help" || argv[1] == "-h") {
    std::fputs(kUsage, argv.size() < 2 ? stderr : stdout);
    return argv.size() < 2 ? 2 : 0;
  }
  const QString command = argv[1];
  static const std::map<QString, QStringList> kOptions = {
      {"keygen", {"out"}},
      {"pack", {"id", "version", "key", "out"}},
      {"verify", {"trusted"}},
      {"install", {"into", "trusted", "id", "version"}},
  };
  const auto known = kOptions.find(command);
  if (known == kOptions.end()) return Refuse(QStringLiteral("unknown command %1").arg(command));
  QString error;
  auto args = Parse(argv.mid(2), known->second, &error);
  if (!args) return Refuse(error);
  // Comes before the checks for paths and required options, so "pack --help" works alone.
  if (args->help) {
    std::fputs(kCommandHelp.at(command).toLocal8Bit().constData(), stdout);
    return 0;
  }
  // Treats an option given with an empty value as not given.
  auto need = [&](const QString& name) -> std::optional<QString> {
    const auto found = args->options.find(name);
    if (found == args->options.end() || found->second.isEmpty()) return std::nullopt;
    return found->second;
  };
  const std::size_t wantPositional = command == "keygen" ? 0 : 1;
  if (static_cast<std::size_t>(args->positional.size()) != wantPositional) {
    return Refuse(QStringLiteral("%1 takes %2 path argument(s); see lesson-pack %1 --help").arg(command).arg(wantPositional));
  }
  // The commands below dereference need(...) without a test and rely on this loop having refused
  // missing options. A new optional option must be skipped here and tested where it is used, as
  // install does with id and version.
  for (const QString& name : known->second) {
    if ((name == "id" || name == "version") && command == "install") continue;
    if (!need(name)) return Refuse(QStringLiteral("%1 needs --%2").arg(command, name));
  }

  if (command == "keygen") {
    // Save, like Pack below, returns its error text, and an empty string means success.
    error = SigningKey::Generate().Save(*need("out"));
    return error.isEmpty() ? 0 : Refuse(error);
  }
  if (command == "pack") {
    const auto version = ParseVersion(*need("version"));
    if (!version) return Refuse(QStringLiteral("--version must be a whole number from 0 up"));
    const auto key = SigningKey::Load(*need("key"), &error);
    if (!key) return Refuse(error);
    error = PackageBuilder::Pack(args->positional[0], *need("id"), *version, *key, *need("out"));
    return error.isEmpty() ? 0 : Refuse(error);
  }
  // Only verify and install get this far, and both have --trusted in their option lists.
  const auto trusted = TrustedKeys::Load({*need("trusted")}, &error);
  if (!trusted) return Refuse(error);
  if (command == "verify") {
    auto reader = packages::ZipReader::OpenFile(args->positional[0], &error);
    if (!reader) return Refuse(error);
    const auto manifest = PackageInstaller::Verify(*reader, *trusted, &error);
    if (!manifest) return Refuse(error);
    std::printf("%s version %d, %zu files: signature good\n", manifest->id.toUtf8().constData(), manifest->version,
                manifest->files.size());
    return 0;
  }
  packages::InstallRequest request;
  request.zipPath = args->positional[0];
  request.lessonsDir = *need("into");
  // completeBaseName drops only the last extension, so "unit.1.zip" gives the id "unit.1".
  request.expectedId = need("id").value_or(QFileInfo(request.zipPath).completeBaseName());
  // Without --version, expectedVersion keeps its default. A malformed number is refused and not
  // treated as absent, so a typing error cannot drop the version the user asked for.
  if (const auto text = need("version")) {
    request.expectedVersion = ParseVersion(*text);
    if (!request.expectedVersion) return Refuse(QStringLiteral("--version must be a whole number from 0 up"));
  }
  const auto outcome = PackageInstaller::Install(request, *trusted);
  if (!outcome.error.isEmpty()) return Refuse(QStringLiteral("refused: %1").arg(outcome.error));
  std::printf("installed %s version %d\n", request.expectedId.toUtf8().constData(), outcome.version);
  return 0;
}

}  // namespace

// Standard exceptions from the commands end as a printed message and exit code 1 instead of
// terminating the process. The application object is made first because Main takes its arguments
// from it as QStrings.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    return Main(app.arguments());
  } catch (const std::exception& e) {
    return Refuse(QString::fromUtf8(e.what()));
  }
}
