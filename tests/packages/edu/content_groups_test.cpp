// Content groups in the update folder: version lines, the group check and registration, clearing,
// and names from outside that try to be paths.
#include <gtest/gtest.h>

#include "packages/edu/records.h"
#include "tests/packages/edu/edu_fixture.h"
#include "tests/platform/log_capture.h"

namespace Plugins::Tamsor::test {
namespace {

// Feeds tables of inputs to VersionInfo and Versions, then compares return values, log text, files
// on disk and the entries of containerDic. The tests built on EduTest work in a temporary update
// folder: they write files there, make one call or a chain of calls, and look at what is left.
// containerDic is shared static state that the group check consults before the disk, so a test
// that checks one name repeatedly has to reset it between cases. Files placed just outside the
// update folder serve as witnesses that a call stayed inside.
TEST(VersionInfoTest, LinesOfThreeOrFourPartsRoundTrip) {
  struct Case {
    const char* line;
    bool ok;
    const char* key;
    const char* local;
    const char* net;
    const char* md5;
    const char* saved;
  };
  // With three parts the second is NetVersion and the third Md5hash; a fourth part puts
  // LocalVersion in second place. Two or five parts are refused and leave the fields empty.
  const std::vector<Case> cases{
      {"a:1:2", true, "a", "", "1", "2", "a:1:2"},
      {"a:0:1:2", true, "a", "0", "1", "2", "a:0:1:2"},
      {"a:1", false, "", "", "", "", nullptr},
      {"", false, "", "", "", "", nullptr},
      {"a:b:c:d:e", false, "", "", "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    VersionInfo v;
    EXPECT_EQ(v.LoadFromString(c.line), c.ok);
    EXPECT_EQ(v.Key, c.key);
    EXPECT_EQ(v.LocalVersion, c.local);
    EXPECT_EQ(v.NetVersion, c.net);
    EXPECT_EQ(v.Md5hash, c.md5);
    // A null saved marks a refused line. An empty local version is left out when saving, so
    // "a:1:2" does not come back as "a::1:2".
    if (c.saved) EXPECT_EQ(v.ToSaveString(), c.saved);
    else EXPECT_TRUE(log.Contains(QStringLiteral("wrong string data:") + c.line));
  }
  // Three parts leave a local version read earlier as it was.
  VersionInfo v;
  ASSERT_TRUE(v.LoadFromString("a:7:1:2"));
  ASSERT_TRUE(v.LoadFromString("b:3:4"));
  EXPECT_EQ(v.LocalVersion, "7");
  // The kept 7 makes the saved line four parts long, although the last line read had three.
  EXPECT_EQ(v.ToSaveString(), "b:7:3:4");
}

using ContentGroupsTest = EduTest;

TEST_F(ContentGroupsTest, GroupCheckRegistersOnlyCompleteGroups) {
  struct Case {
    const char* label;
    std::function<void()> prepare;
    bool passes;
    bool registered;
    const char* logged;
    QStringList present;  // files of the update folder afterwards
    QStringList absent;
  };
  const std::vector<Case> cases{
      {"no index file", [] {}, false, false, nullptr, {}, {}},
      {"an empty index file", [this] { Write(Update("sx_index.txt"), ""); }, false, false,
       "索引文件读取失败", {}, {}},
      {"a listed bundle missing: the present one goes too",
       [this] {
         // The index lists two bundles but only sx_a is written. The failed check removes sx_a and
         // leaves the index in place.
         Write(Update("sx_index.txt"), Index({"sx_a", "sx_b"}, {"d"}, {{0, 0, "x.png"}}));
         Write(Update("sx_a"), "bundle");
       },
       false, false, "索引文件读取失败", {"sx_index.txt"}, {"sx_a"}},
      {"no bundles: registered without a manifest",
       [this] { Write(Update("sx_index.txt"), Index({}, {}, {})); }, true, true, nullptr, {}, {}},
      {"every bundle and the manifest",
       [this] { InstallGroup("Sx", "sx_ui", "Assets/Sx", {{"a.txt", "hello"}}); }, true, true, nullptr,
       {"Sx", "sx_ui", "sx_index.txt"}, {}},
      {"bundles but no manifest bundle",
       [this] {
         // Removing the manifest bundle "Sx" afterwards leaves the index and sx_ui complete, so
         // the manifest alone causes the failure. Here the bundle stays, unlike in the case of a
         // missing bundle.
         InstallGroup("Sx", "sx_ui", "Assets/Sx", {{"a.txt", "hello"}});
         QFile::remove(Update("Sx"));
       },
       false, false, "加载manifest出错", {"sx_ui"}, {}},
      {"a listed bundle that is a path",
       [this] {
         // Seen from the update folder, "../sx_a" is the file written next. It exists, so a bare
         // existence test would accept it.
         Write(Update("sx_index.txt"), Index({"../sx_a"}, {"d"}, {{0, 0, "x.png"}}));
         Write(dirs_.filePath("persistent/AssetBundles/sx_a"), "outside");
       },
       false, false, "索引文件读取失败", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(Update()).removeRecursively();
    QDir().mkpath(Update());
    // Drops the registration of the case before; with "Sx" still registered the check would pass
    // at once and the failing cases would see true.
    Assets::Initialize({}, {});
    c.prepare();
    LogCapture log;
    EXPECT_EQ(Versions::CheckFilesExsit("Sx"), c.passes);
    // count asks without inserting; operator[] would create the entry being tested for.
    EXPECT_EQ(Versions::containerDic.count("Sx") > 0, c.registered);
    if (c.logged) EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logged)));
    else EXPECT_FALSE(log.Contains(QString::fromUtf8("索引文件读取失败")));
    for (const QString& f : c.present) EXPECT_TRUE(QFileInfo::exists(Update(f))) << f.toStdString();
    for (const QString& f : c.absent) EXPECT_FALSE(QFileInfo::exists(Update(f))) << f.toStdString();
  }
  // A failed check deletes listed bundles that are present, so this file shows that the deletion
  // did not follow the "../" name.
  EXPECT_EQ(Read(dirs_.filePath("persistent/AssetBundles/sx_a")), "outside");
  // A registered group passes without its files being read again.
  Versions::containerDic["Sw"] = {};
  EXPECT_TRUE(Versions::CheckFilesExsit("Sw"));
}

TEST_F(ContentGroupsTest, ClearingGoesByNamePrefix) {
  // The names mix upper and lower case on purpose: "data_a" has to go along with "Data".
  // "coreversion" shares only its first two letters with "Common" and stays.
  for (const char* name : {"Data", "data_index.txt", "data_a", "DataX", "datax_b", "Common", "coreversion", "12.dll", "Sx", "sx_a"})
    Write(Update(name), "x");
  Versions::containerDic["Data"] = {};
  Versions::containerDic["Sx"] = {};
  Versions::ClearCommonFiles();
  for (const char* gone : {"Data", "data_index.txt", "data_a", "DataX", "datax_b", "Common"}) EXPECT_FALSE(QFileInfo::exists(Update(gone))) << gone;
  for (const char* kept : {"coreversion", "12.dll", "Sx", "sx_a"}) EXPECT_TRUE(QFileInfo::exists(Update(kept))) << kept;
  // The entry has to go with the files, or a later check would pass on a group that is no longer
  // on disk.
  EXPECT_EQ(Versions::containerDic.count("Data"), 0u);
  EXPECT_EQ(Versions::containerDic.count("Sx"), 1u);
  Versions::ClearBundlesByZipName("Sx");
  EXPECT_FALSE(QFileInfo::exists(Update("Sx")));
  EXPECT_FALSE(QFileInfo::exists(Update("sx_a")));
  EXPECT_TRUE(QFileInfo::exists(Update("coreversion")));
  EXPECT_EQ(Versions::containerDic.count("Sx"), 0u);
  // A name without a file does not keep the others in the list from being removed.
  Versions::ClearFiles({"12.dll", "missing"});
  EXPECT_FALSE(QFileInfo::exists(Update("12.dll")));
  EXPECT_EQ(Versions::SaveBundleFile("sx_new", "data"), Update("sx_new"));
  EXPECT_EQ(Read(Update("sx_new")), "data");
}

TEST_F(ContentGroupsTest, NamesThatArePathsChangeNothingOutsideTheUpdateFolder) {
  const QString outside = dirs_.filePath("persistent/AssetBundles/x");
  const QString cacheFile = dirs_.filePath("cache/keep.txt");
  const QString root = dirs_.filePath("persistent/keep.txt");
  // The NUL is appended as a QChar because a C string literal would end there; a file call that
  // stops at the NUL would see plain "x". The empty name and "." stand for the update folder
  // itself.
  const std::vector<QString> names{"../x", "/abs", "a\\b", "..", "", QString("x") + QChar(0) + "y", "."};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    // The witnesses are written anew for each name, so damage done by one name is not carried into
    // the next.
    Write(outside, "outside");
    Write(cacheFile, "cache");
    Write(root, "root");
    Write(dirs_.filePath("abs"), "abs");
    Write(Update("x"), "inside");
    Versions::ClearFiles({name});
    Versions::ClearBundlesByZipName(name);
    EXPECT_TRUE(Versions::SaveBundleFile(name, "evil").isEmpty());
    EXPECT_FALSE(Versions::CheckFilesExsit(name));
    EXPECT_FALSE(Versions::GetBundleInfoByZipName(name));
    EXPECT_FALSE(Versions::IsBundleFileExsit(name));
    EXPECT_EQ(Bundles::Load(name), nullptr);
    EXPECT_EQ(Read(outside), "outside");
    EXPECT_EQ(Read(cacheFile), "cache");
    EXPECT_EQ(Read(root), "root");
    EXPECT_EQ(Read(dirs_.filePath("abs")), "abs");
    EXPECT_EQ(Read(Update("x")), "inside");
  }
  // An empty group name would be the prefix of every file.
  EXPECT_TRUE(QFileInfo::exists(Update("x")));
}

}  // namespace
}  // namespace Plugins::Tamsor::test
