// Signed packages: what the install refuses, what it swaps in, and the lesson-pack tool over it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include "packages/folder_swap.h"
#include "tests/packages/package_fixture.h"

namespace packages::test {
namespace {

// Real signed zips go through PackageInstaller::Install, and the lessons folder is then compared
// byte for byte with what should be live. Tests of refusals first put version 1 in place with
// InstallOld, which also fills oldTree_, so that a refusal can be shown to have changed nothing.
// ParseManifest and SwapFolders are also called directly, the latter with rename calls that fail
// on demand. Tests that kill an install or fill a disk run it in a separate process, which gets
// the public key through a file, and the last tests drive the command-line tool as a process too.
TEST_F(PackageTest, ValidPackageReplacesTheOldOneWithManifestBeside) {
  InstallOld();
  PackageContents contents;
  contents.version = 2;
  contents.files = {{"l00py001.dll", "export default {}"}, {"res/\xe5\x9b\xbe.png", QByteArray(3000, 'p')}};
  WritePackage(Path("new.zip"), contents, key_);
  const InstallOutcome outcome = Install(Path("new.zip"), "l00py001", 2);
  ASSERT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.version, 2);
  auto tree = Tree(lessons_ + "/l00py001");
  // Two listed files plus the manifest and its signature make four. old.txt and deep/old.bin from
  // version 1 are gone, so the new package replaces the folder and is not merged into it.
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree["l00py001.dll"], "export default {}");
  EXPECT_EQ(tree["res/\xe5\x9b\xbe.png"], QByteArray(3000, 'p'));
  // Verifying the bytes read back from disk shows that the manifest was stored exactly as signed;
  // writing it out again with other spacing would break the signature.
  EXPECT_TRUE(trusted_.Verify(tree["manifest.json"], tree["manifest.sig"]));
  EXPECT_EQ(PackageInstaller::InstalledVersion(lessons_, "l00py001"), 2);
  // AllPaths also lists folders and hidden names, so a staging folder left beside the package
  // would show up here although Tree of the package cannot see it.
  EXPECT_EQ(AllPaths(lessons_), QStringList({"l00py001", "l00py001/l00py001.dll", "l00py001/manifest.json",
                                             "l00py001/manifest.sig", "l00py001/res", "l00py001/res/\xe5\x9b\xbe.png"}));
}

// Each refusal is checked three ways: the reason in the message, the unchanged content of the old
// package, and the absence of leftovers beside it.
TEST_F(PackageTest, RefusalsNameTheirReasonAndKeepTheOldInstall) {
  InstallOld();
  SigningKey stranger = SigningKey::Generate();
  struct Case {
    const char* label;
    PackageContents contents;
    // Not owned: it points at key_ or at the local stranger, and both outlive the cases.
    const SigningKey* key;
    QString expectedId;
    std::optional<std::int32_t> expectedVersion;
    const char* reason;
  };
  // The baseline is a package that would install over version 1 when given version 2, so each
  // variant below differs from an acceptable one in a single respect.
  auto contents = [](std::int32_t version) {
    PackageContents s;
    s.version = version;
    s.files = {{"l00py001.dll", "code"}, {"a/b.txt", "bee"}};
    return s;
  };
  PackageContents tampered = contents(2);
  // "bef" is as long as the listed "bee", so the size agrees and only the hash can tell them
  // apart; the next variant, "beee", has 4 bytes where the manifest says 3.
  tampered.tampered = {{"a/b.txt", "bef"}};
  PackageContents longer = contents(2);
  longer.tampered = {{"a/b.txt", "beee"}};
  PackageContents unsigned_ = contents(2);
  unsigned_.sign = false;
  PackageContents changedManifest = contents(2);
  // WritePackage signs the JSON with version 2 and then puts 99 in its place, so the signature is
  // genuine but belongs to other bytes.
  changedManifest.tamperManifest = true;
  PackageContents otherId = contents(2);
  otherId.id = "l00py002";
  PackageContents empty = contents(2);
  empty.files.clear();
  PackageContents noModule = contents(2);
  noModule.files.erase("l00py001.dll");
  PackageContents otherModule = contents(2);
  otherModule.files.erase("l00py001.dll");
  // A module is present, but under another name: the file that has to exist is named after the
  // package id, not just any .dll.
  otherModule.files["common.dll"] = "code";
  // Reasons are matched as substrings, so the changed manifest and the stranger's key can share
  // one. In the two cases with a bad expected id the package itself is fine, and the refusal comes
  // from the id in the request.
  std::vector<Case> cases{
      {"tampered file", tampered, &key_, "l00py001", {}, "a/b.txt does not match the manifest"},
      {"file of another size", longer, &key_, "l00py001", {}, "a/b.txt does not match the manifest"},
      {"unsigned", unsigned_, &key_, "l00py001", {}, "unsigned package"},
      {"manifest changed after signing", changedManifest, &key_, "l00py001", {}, "signature does not match"},
      {"wrong key", contents(2), &stranger, "l00py001", {}, "signature does not match"},
      {"id is not the expected one", otherId, &key_, "l00py001", {}, "is not the expected \"l00py001\""},
      {"version is not the announced one", contents(3), &key_, "l00py001", 4, "version 3 is not the expected 4"},
      {"below the installed version", contents(0), &key_, "l00py001", {}, "below the installed version 1"},
      {"unsafe expected id", contents(2), &key_, "../l00py001", {}, "invalid package id"},
      {"empty expected id", contents(2), &key_, "", {}, "invalid package id"},
      {"no files at all", empty, &key_, "l00py001", {}, "lacks its module l00py001.dll"},
      {"files without the module", noModule, &key_, "l00py001", {}, "lacks its module l00py001.dll"},
      {"another package's module", otherModule, &key_, "l00py001", {}, "lacks its module l00py001.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case writes over the same p.zip and meets the same installed version 1. Were one
    // accepted, the later cases would be compared against the wrong package, as "below the
    // installed version 1" shows.
    WritePackage(Path("p.zip"), c.contents, *c.key);
    const InstallOutcome outcome = Install(Path("p.zip"), c.expectedId, c.expectedVersion);
    EXPECT_TRUE(outcome.error.contains(c.reason)) << outcome.error.toStdString();
    EXPECT_EQ(Tree(lessons_ + "/l00py001"), oldTree_);
    // The pattern keeps paths without a slash, that is, the direct children of the lessons folder.
    // Hidden names are listed too, so an abandoned staging folder fails the check.
    EXPECT_EQ(AllPaths(lessons_).filter(QRegularExpression("^[^/]*$")), QStringList{"l00py001"});
  }
}

// The install reads plain entries straight from the archive and leaves the zip's CRC-32 unchecked,
// since every byte is checked against the signed manifest's SHA-256: damaged bytes are refused
// all the same, and whole ones arrive whole, over many chunks and workers.
TEST_F(PackageTest, BytesDamagedInsideTheArchiveAreRefusedWithoutTheZipsOwnCheck) {
  InstallOld();
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator rng(7);
  // Random bytes deflate into stored blocks, so they lie in the archive as they are.
  QByteArray noise(700 * 1024, '\0');
  for (char& c : noise) c = char(rng.bounded(256));
  // Repetitive text deflates well, so this file takes the decompressing path while the noise stays
  // as it is.
  QByteArray text;
  while (text.size() < 900 * 1024) text += "{\"lesson\": " + QByteArray::number(rng.bounded(1000)) + "}\n";
  PackageContents contents;
  contents.version = 2;
  contents.files = {{"l00py001.dll", "code"}, {"noise.bin", noise}, {"text.json", text}, {"empty.txt", ""}};
  // Sizes run from 0 to 19 * 37 = 703 bytes in steps of 37, each file with its own letter, so
  // contents swapped between small files would be noticed.
  for (int i = 0; i < 20; ++i) contents.files["small/" + std::to_string(i) + ".txt"] = QByteArray(i * 37, char('a' + i));
  WritePackage(Path("new.zip"), contents, key_);

  ASSERT_TRUE(QFile::copy(Path("new.zip"), Path("damaged.zip")));
  // Sixteen bytes from the middle of the noise, at offset 409600, are inverted, so each of them
  // differs. The length stays the same, which keeps the offsets in the zip's directory valid.
  // Patch asserts that the original bytes occur in the archive, so the test cannot pass without
  // damaging anything.
  QByteArray flipped = noise.mid(400 * 1024, 16);
  for (char& c : flipped) c = char(~c);
  Patch(Path("damaged.zip"), noise.mid(400 * 1024, 16), flipped);
  EXPECT_EQ(Install(Path("damaged.zip"), "l00py001").error, "noise.bin does not match the manifest");
  EXPECT_EQ(Tree(lessons_ + "/l00py001"), oldTree_);

  // The undamaged zip holds the same package, so the refusal above was due to the flipped bytes
  // alone.
  ASSERT_EQ(Install(Path("new.zip"), "l00py001").error, "");
  const auto tree = Tree(lessons_ + "/l00py001");
  EXPECT_EQ(tree.at("noise.bin"), noise);
  EXPECT_EQ(tree.at("text.json"), text);
  // at() throws for a missing key, so this also proves that the empty file was created and not
  // left out.
  EXPECT_EQ(tree.at("empty.txt"), QByteArray());
  // File 19 is filled with 'a' + 19, which is 't'.
  EXPECT_EQ(tree.at("small/19.txt"), QByteArray(19 * 37, 't'));
}

// The signed manifest decides what gets written: an entry it does not list is left out without
// failing the install, and so is a folder entry.
TEST_F(PackageTest, UnlistedEntriesAreNotExtracted) {
  PackageContents contents;
  contents.files = {{"l00py001.dll", "code"}};
  contents.extras = {{"extra.js", "not listed"}, {"more/", {}, RawEntry::Dir}};
  WritePackage(Path("p.zip"), contents, key_);
  ASSERT_EQ(Install(Path("p.zip"), "l00py001").error, "");
  // The exact list rules out both extra.js and the empty folder "more".
  EXPECT_EQ(AllPaths(lessons_ + "/l00py001"), QStringList({"l00py001.dll", "manifest.json", "manifest.sig"}));
}

// Both packages carry the default version 1. Only a lower version than the installed one counts as
// a downgrade, so a package can be installed again over itself.
TEST_F(PackageTest, EqualVersionInstallsAgain) {
  InstallOld();
  PackageContents contents;
  contents.files = {{"l00py001.dll", "code"}, {"again.txt", "again"}};
  WritePackage(Path("p.zip"), contents, key_);
  EXPECT_EQ(Install(Path("p.zip"), "l00py001").error, "");
  EXPECT_TRUE(Tree(lessons_ + "/l00py001").count("again.txt"));
}

// ParseManifest has to return a value exactly when it leaves the error empty; both are checked for
// each form.
TEST(PackageManifest, RefusesEveryMalformedForm) {
  const std::string sha(64, 'a');
  // Builds one well-formed file entry around the given path, so that the path is the only thing
  // that can be wrong. It is put in as raw JSON text, so a backslash has to arrive already
  // escaped.
  auto file = [&](const std::string& path) {
    return R"({"path": ")" + path + R"(", "size": 1, "sha256": ")" + sha + R"("})";
  };
  // The id and version go in as raw JSON, quotes included, which is what lets a case pass the
  // version as text or as a fraction.
  auto doc = [](const std::string& id, const std::string& version, const std::string& files) {
    return QByteArray::fromStdString(R"({"id": )" + id + R"(, "version": )" + version + R"(, "files": [)" + files + "]}");
  };
  struct Case {
    const char* label;
    QByteArray json;
    bool valid;
  };
  // The limits are probed from just outside: an id of 65 characters, and version 4294967296, which
  // is 2^32 and would become 0 if it were cut to 32 bits. The backslash path reaches the parser as
  // a\\b and decodes to a\b. An empty file list is valid here, although the install refuses such a
  // package for lacking its module.
  std::vector<Case> cases{
      {"valid", doc("\"l00py001\"", "3", file("a/b.txt") + "," + file("c")), true},
      {"no files", doc("\"common\"", "0", ""), true},
      {"not JSON", "{", false},
      {"an array", "[]", false},
      {"id with a dot", doc("\"com.vantrel.x\"", "1", ""), false},
      {"empty id", doc("\"\"", "1", ""), false},
      {"id of 65 characters", doc("\"" + std::string(65, 'a') + "\"", "1", ""), false},
      {"version as text", doc("\"a\"", "\"1\"", ""), false},
      {"negative version", doc("\"a\"", "-1", ""), false},
      {"version beyond 32 bits", doc("\"a\"", "4294967296", ""), false},
      {"fractional version", doc("\"a\"", "1.5", ""), false},
      {"backslash path", doc("\"a\"", "1", file("a\\\\b")), false},
      {"dot-dot path", doc("\"a\"", "1", file("../b")), false},
      {"absolute path", doc("\"a\"", "1", file("/b")), false},
      {"doubled slash", doc("\"a\"", "1", file("a//b")), false},
      {"duplicate path", doc("\"a\"", "1", file("b") + "," + file("b")), false},
      {"lists the manifest", doc("\"a\"", "1", file("manifest.json")), false},
      {"upper-case hex", doc("\"a\"", "1", R"({"path": "b", "size": 1, "sha256": ")" + std::string(64, 'A') + "\"}"), false},
      {"short hex", doc("\"a\"", "1", R"({"path": "b", "size": 1, "sha256": "abc"})"), false},
      {"negative size", doc("\"a\"", "1", R"({"path": "b", "size": -1, "sha256": ")" + sha + "\"}"), false},
      {"deeply nested", QByteArray(100000, '[') + QByteArray(100000, ']'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QString error;
    const auto manifest = ParseManifest(c.json, &error);
    EXPECT_EQ(manifest.has_value(), c.valid) << error.toStdString();
    EXPECT_EQ(error.isEmpty(), c.valid);
  }
}

// Kills an install at random moments: the live folder always holds one complete package.
TEST_F(PackageTest, KilledInstallLeavesOldOrNewComplete) {
  // The two versions share only the module's name, and its content differs; all other v2 names end
  // in ".new". A folder mixed from both therefore equals neither tree.
  PackageContents v1;
  PackageContents v2;
  v2.version = 2;
  v1.files["l00py001.dll"] = "old code";
  v2.files["l00py001.dll"] = "new code";
  for (int i = 0; i < 150; ++i) {
    const std::string name = std::string("d").append(std::to_string(i % 7)).append("/f").append(std::to_string(i));
    v1.files[name] = QByteArray(4000, static_cast<char>('a' + i % 26));
    QByteArray big(40000, '\0');
    // Random bytes do not compress: 150 files of 40000 bytes make about 6 MB to unpack and write,
    // which gives the kill time to land in the middle of the work.
    for (auto& b : big) b = static_cast<char>(QRandomGenerator::global()->generate());
    v2.files[name + ".new"] = big;
  }
  WritePackage(Path("v1.zip"), v1, key_);
  WritePackage(Path("v2.zip"), v2, key_);
  QFile pub(Path("trusted.pub"));
  ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
  pub.write(key_.PublicPem());
  pub.close();
  // The tree an installed package should have, without the manifest and signature, which the loop
  // takes out before comparing.
  auto expected = [&](const PackageContents& contents) {
    std::map<QString, QByteArray> tree;
    for (const auto& [name, data] : contents.files) tree[QString::fromStdString(name)] = data;
    return tree;
  };
  const auto tree1 = expected(v1);
  const auto tree2 = expected(v2);
  // A complete package has to be live before the first kill, otherwise an early kill would leave
  // no folder to verify.
  ASSERT_EQ(Install(Path("v1.zip"), "l00py001").error, "");

  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    QProcess runner;
    runner.start(INSTALL_RUNNER, {round % 2 ? Path("v1.zip") : Path("v2.zip"), lessons_, Path("trusted.pub"), "l00py001"});
    // Waiting for the runner's first output starts the delay from a process that is already
    // running, not from its launch.
    ASSERT_TRUE(runner.waitForReadyRead(10000));
    // The delay lies between 0 and 39999 microseconds. SIGKILL cannot be caught, so the runner
    // gets no chance to clean up or finish the swap.
    QThread::usleep(QRandomGenerator::global()->bounded(40000));
    ::kill(static_cast<pid_t>(runner.processId()), SIGKILL);
    // The process has to be gone before the tree is read, or it could still be changing files
    // during the comparison.
    runner.waitForFinished(10000);
    auto tree = Tree(lessons_ + "/l00py001");
    // The manifest and signature must belong together as well; a missing one reads as empty
    // through operator[] and fails here.
    ASSERT_TRUE(trusted_.Verify(tree["manifest.json"], tree["manifest.sig"]));
    tree.erase("manifest.json");
    tree.erase("manifest.sig");
    if (tree == tree1) {
      ++sawOld;
    } else {
      // A tree that is not the old one has to be the new one in full, so a partial or mixed folder
      // fails at this point.
      EXPECT_EQ(tree, tree2);
      ++sawNew;
    }
  }
  // A later install clears what the killed ones left behind.
  ASSERT_EQ(Install(Path("v2.zip"), "l00py001").error, "");
  EXPECT_EQ(AllPaths(lessons_).filter(QRegularExpression("^[^/]*$")), QStringList{"l00py001"});
  // How often each version survives depends on timing, so the counts are reported and not
  // asserted.
  RecordProperty("old", sawOld);
  RecordProperty("new", sawNew);
}

// Callers can tell a bad package from a disk that cannot be written by the failure value, without
// reading the message.
TEST_F(PackageTest, InstallFailuresTellThePackageFromTheDisk) {
  InstallOld();
  PackageContents good;
  good.version = 2;
  good.files = {{"l00py001.dll", "code"}};
  PackageContents tampered = good;
  // Same length as "code", so the size check cannot catch it.
  tampered.tampered = {{"l00py001.dll", "cod3"}};
  PackageContents unsigned_ = good;
  unsigned_.sign = false;
  // A file where the lessons folder should be: nothing can be written below it.
  QFile blocker(Path("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  struct Case {
    const char* label;
    PackageContents contents;
    QString lessonsDir;
    InstallFailure failure;
  };
  // The good package comes last because it changes lessons_; the refused ones before it leave
  // version 1 in place.
  for (const Case& c : std::vector<Case>{{"tampered", tampered, lessons_, InstallFailure::Damaged},
                                         {"unsigned", unsigned_, lessons_, InstallFailure::Damaged},
                                         {"no folder to write into", good, Path("blocked"), InstallFailure::CannotWrite},
                                         {"good", good, lessons_, InstallFailure::None}}) {
    SCOPED_TRACE(c.label);
    WritePackage(Path("p.zip"), c.contents, key_);
    // The installer is called directly because the fixture's Install always writes into lessons_.
    const InstallOutcome outcome = PackageInstaller::Install({Path("p.zip"), c.lessonsDir, "l00py001", {}}, trusted_);
    EXPECT_EQ(outcome.failure, c.failure) << outcome.error.toStdString();
    EXPECT_EQ(outcome.error.isEmpty(), c.failure == InstallFailure::None);
  }
}

// A full disk, made by running the install on a small file system of its own (in a private mount
// namespace, so that it needs no rights on this machine).
TEST_F(PackageTest, AFullDiskIsNoRoom) {
  PackageContents big;
  big.files["l00py001.dll"] = "code";
  // 2 MiB of random bytes stay about that size in the zip and are four times what the 512k file
  // system can hold.
  QByteArray noise(2 << 20, '\0');
  for (auto& b : noise) b = static_cast<char>(QRandomGenerator::global()->generate());
  big.files["noise.bin"] = noise;
  WritePackage(Path("big.zip"), big, key_);
  QFile pub(Path("trusted.pub"));
  ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
  pub.write(key_.PublicPem());
  pub.close();
  QProcess run;
  // The "sh" after the script fills $0, so $1 is the lessons folder, $2 the runner, $3 the zip and
  // $4 the public key. The mount covers only the lessons folder, so the zip and key beside it stay
  // readable. exec makes the runner's output and exit code those of the whole command, and 77
  // marks a mount that failed.
  run.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o size=512k none \"$1\" || exit 77; exec \"$2\" \"$3\" \"$1\" \"$4\" l00py001",
                        "sh", lessons_, INSTALL_RUNNER, Path("big.zip"), Path("trusted.pub")});
  ASSERT_TRUE(run.waitForFinished(30000));
  const QString out = QString::fromUtf8(run.readAllStandardOutput());
  // Where the private mount cannot be made, the runner never prints "started", and the test is
  // skipped instead of failing.
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() == 77 || !out.startsWith("started")) {
    GTEST_SKIP() << "no private small file system here: " << run.readAllStandardError().toStdString();
  }
  // The space after the number keeps a value such as 1 from matching 12.
  EXPECT_TRUE(out.contains(QString("failure=%1 ").arg(static_cast<int>(InstallFailure::NoRoom)))) << out.toStdString();
  EXPECT_TRUE(out.contains("No space left")) << out.toStdString();
}

// A file system without the exchange of two names, whose renames fail from a chosen call on.
struct FlakyRenames {
  static inline int exchangeErrno = EINVAL;
  static inline int failAt = 0;  // the 1-based rename call that fails; 0 for none
  static inline int calls = 0;
  static int Exchange(const char*, const char*) {
    errno = exchangeErrno;
    return -1;
  }
  static int Rename(const char* from, const char* to) {
    // Counting starts at 1, so failAt 0 never matches. Calls after the failing one go through
    // again: with failAt 2 the third rename can still put the old folder back.
    if (++calls == failAt) {
      errno = EIO;
      return -1;
    }
    return ::rename(from, to);
  }
};

// Without an exchange the swap takes three renames: live folder aside, staging folder to the live
// name, old folder to the staging name. A failure of the first or second must end with the old
// package live; after the second the new one is live, so a failed third still counts as success.
TEST_F(PackageTest, SwapWithoutExchangeKeepsALivePackageWhicheverRenameFails) {
  struct Case {
    const char* label;
    int exchangeErrno;
    int failAt;
    bool liveBefore;
    bool ok;
    const char* liveAfter;
  };
  const std::vector<Case> cases{
      {"all renames succeed", EINVAL, 0, true, true, "new"},
      {"the live folder cannot move aside", EINVAL, 1, true, false, "old"},
      {"the new folder cannot take the live name", EINVAL, 2, true, false, "old"},
      {"the old folder cannot take the staging name", EINVAL, 3, true, true, "new"},
      {"no exchange call and no live folder yet", ENOSYS, 0, false, true, "new"},
  };
  const RenameCalls flaky{&FlakyRenames::Exchange, &FlakyRenames::Rename};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty lessons folder, since the one before may have left either
    // package live.
    QDir(lessons_).removeRecursively();
    QDir().mkpath(lessons_ + "/.l00py001.staging-1");
    {
      // The inner block closes the file at its end, so "new" is written out before the folder is
      // renamed.
      QFile f(lessons_ + "/.l00py001.staging-1/which");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("new");
    }
    if (c.liveBefore) {
      QDir().mkpath(lessons_ + "/l00py001");
      QFile f(lessons_ + "/l00py001/which");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    FlakyRenames::exchangeErrno = c.exchangeErrno;
    FlakyRenames::failAt = c.failAt;
    FlakyRenames::calls = 0;
    const QString error = SwapFolders(lessons_ + "/.l00py001.staging-1", lessons_ + "/l00py001", flaky);
    EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
    // The content of "which" tells which folder ended up under the live name; a missing file would
    // read as empty and match neither.
    EXPECT_EQ(Tree(lessons_ + "/l00py001")["which"], c.liveAfter);
    EXPECT_FALSE(QDir(lessons_ + "/.l00py001.staging-1.old").exists()) << "nothing is left under a third name";
  }
}

// Deriving from PackageTest gives the tool tests the temporary folder and lessons_; the keys come
// from the tool's own keygen, not from key_.
class LessonPackTool : public PackageTest {
 protected:
  struct Run {
    int code;
    QString out;
    QString err;
  };
  Run Tool(const QStringList& args) {
    QProcess p;
    p.start(LESSON_PACK, args);
    // EXPECT is needed here because the ASSERT macros return without a value and so do not compile
    // in a function that returns a Run.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }
};

TEST_F(LessonPackTool, KeygenPackVerifyInstall) {
  ASSERT_EQ(Tool({"keygen", "--out", Path("k")}).code, 0);
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(Path("k")).constData(), &st), 0);
  // The private key may be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(QFile::exists(Path("k.pub")));
  QDir().mkpath(Path("src/sub"));
  QFile module(Path("src/l00py001.dll"));
  module.open(QIODevice::WriteOnly);
  module.write("code");
  module.close();
  QFile f(Path("src/sub/x.txt"));
  f.open(QIODevice::WriteOnly);
  f.write("content");
  f.close();
  ASSERT_EQ(Tool({"pack", Path("src"), "--id", "l00py001", "--version", "4", "--key", Path("k"), "--out",
                  Path("l00py001.zip")})
                .code,
            0);
  EXPECT_EQ(Tool({"verify", Path("l00py001.zip"), "--trusted", Path("k.pub")}).code, 0);
  // Neither --id nor --version is given, so the package is accepted on its signature and its own
  // manifest.
  const Run installed = Tool({"install", Path("l00py001.zip"), "--into", lessons_, "--trusted", Path("k.pub")});
  EXPECT_EQ(installed.code, 0) << installed.err.toStdString();
  EXPECT_EQ(Tree(lessons_ + "/l00py001")["sub/x.txt"], "content");

  // A second, perfectly valid key pair that did not sign the package, so the refusals below are
  // about trust and not about a broken key.
  ASSERT_EQ(Tool({"keygen", "--out", Path("other")}).code, 0);
  struct Refusal {
    QStringList args;
    const char* reason;
  };
  // The version and id cases use the right key, so they get past the signature and fail on what
  // was asked for. Passing k.pub as the signing key shows that a public key is not taken for a
  // private one.
  for (const Refusal& r : std::vector<Refusal>{
           {{"verify", Path("l00py001.zip"), "--trusted", Path("other.pub")}, "signature does not match"},
           {{"install", Path("l00py001.zip"), "--into", lessons_, "--trusted", Path("other.pub")}, "refused: signature"},
           {{"install", Path("l00py001.zip"), "--into", lessons_, "--trusted", Path("k.pub"), "--version", "5"},
            "refused: package version 4 is not the expected 5"},
           {{"install", Path("l00py001.zip"), "--into", lessons_, "--trusted", Path("k.pub"), "--id", "l00py002"},
            "refused: package id"},
           {{"pack", Path("src"), "--id", "a.b", "--version", "1", "--key", Path("k"), "--out", Path("x.zip")},
            "invalid package id"},
           {{"pack", Path("src"), "--id", "a", "--version", "1", "--key", Path("k.pub"), "--out", Path("x.zip")},
            "no Ed25519 private key"},
           {{"pack", Path("src")}, "pack needs --id"},
           {{"frobnicate"}, "unknown command"},
       }) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    const Run run = Tool(r.args);
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains(r.reason)) << run.err.toStdString();
    // Exactly one line on stderr: the reason, with no usage text or second message after it.
    EXPECT_EQ(run.err.count('\n'), 1);
  }
  for (const char* command : {"keygen", "pack", "verify", "install"}) {
    // Help that was asked for goes to stdout with exit code 0, unlike the errors above.
    const Run help = Tool({command, "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: lesson-pack")) << command;
  }
  EXPECT_EQ(Tool({"--help"}).code, 0);
}

TEST_F(LessonPackTool, PackingAnUnreadableFileFails) {
  ASSERT_EQ(Tool({"keygen", "--out", Path("k")}).code, 0);
  QDir().mkpath(Path("src"));
  // The link's target does not exist, so the folder lists a file that cannot be opened.
  ASSERT_TRUE(QFile::link(Path("missing"), Path("src/dangling")));
  const Run run = Tool({"pack", Path("src"), "--id", "a", "--version", "1", "--key", Path("k"), "--out", Path("a.zip")});
  EXPECT_NE(run.code, 0);
  // A failed pack must leave no zip behind that could be mistaken for a finished package.
  EXPECT_FALSE(QFile::exists(Path("a.zip")));
}

}  // namespace
}  // namespace packages::test
