// The edu runtime's archive, file and hash tools.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>

#include "packages/file_tool.h"
#include "packages/md5_tool.h"
#include "packages/zip_helper.h"
#include "tests/packages/package_fixture.h"
#include "tests/platform/log_capture.h"

namespace packages::test {
namespace {

using Tool::FileTool;
using Tool::MD5Tool;
using Tool::ZipHelper;

// The tests feed the archive, file and hash tools small inputs and pin down their exact results,
// odd forms included. Recorder stands in for both zip callbacks: its Pre hooks note each raw name
// and turn down those in refuse, its Post hooks note what was really handled, and finished
// collects every final result, so a missing or repeated OnFinished shows. Archives come from
// WriteRawZip or from ZipHelper itself, and Tree reads back what was written. LogCapture is used
// where a failure is reported through the log.
struct Recorder : ZipHelper::UnzipCallback, ZipHelper::ZipCallback {
  QStringList refuse;
  QStringList pre, post;
  std::vector<bool> finished;
  bool OnPreUnzip(const ZipEntry& e) override { return Pre(e); }
  void OnPostUnzip(const ZipEntry& e) override { post << QString::fromStdString(e.path); }
  bool OnPreZip(const ZipEntry& e) override { return Pre(e); }
  void OnPostZip(const ZipEntry& e) override { post << QString::fromStdString(e.rawName); }
  void OnFinished(bool result) override { finished.push_back(result); }
  bool Pre(const ZipEntry& e) {
    pre << QString::fromStdString(e.rawName);
    return !refuse.contains(QString::fromStdString(e.rawName));
  }
};

// Creates the parent folders first, because QFile does not. The file is closed when f goes out of
// scope, so the data is on disk once this returns.
void WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

TEST_F(PackageTest, ZipHelperSkipsUnsafeEntriesAndNeedsFolders) {
  // Unpacking goes to outer/out, one level down, so that "../x.txt" would land in "outer" and show
  // up in its tree. Unsafe and refused entries are passed over, and the call still succeeds.
  WriteRawZip(Path("a.zip"), {{"../x.txt", "evil"}, {"/abs.txt", "evil"}, {"d/", {}, RawEntry::Dir},
                              {"d/ok.txt", "ok"}, {"skip.txt", "skipped"}, {"top.txt", "top"}});
  Recorder cb;
  cb.refuse = {"skip.txt"};
  ASSERT_TRUE(ZipHelper::UnzipFile(Path("a.zip"), Path("outer/out"), {}, &cb));
  EXPECT_EQ(Tree(Path("outer")), (std::map<QString, QByteArray>{{"out/d/ok.txt", "ok"}, {"out/top.txt", "top"}}));
  // The folder entry "d/" gets no post call, and neither do the skipped entries.
  EXPECT_EQ(cb.post, QStringList({"d/ok.txt", "top.txt"}));
  EXPECT_EQ(cb.finished, std::vector<bool>{true});

  // The archive has no entry for the folder "a/", so a/b.txt has nowhere to go and the whole call
  // fails. Once b/a is made by hand, the same bytes unpack.
  WriteRawZip(Path("b.zip"), {{"a/b.txt", "data"}});
  LogCapture log;
  Recorder failed;
  EXPECT_FALSE(ZipHelper::UnzipFile(Path("b.zip"), Path("b"), {}, &failed));
  EXPECT_EQ(failed.finished, std::vector<bool>{false});
  EXPECT_TRUE(log.Contains("[UnzipFile]: "));
  QDir().mkpath(Path("b/a"));
  QFile bytes(Path("b.zip"));
  bytes.open(QIODevice::ReadOnly);
  EXPECT_TRUE(ZipHelper::UnzipFile(bytes.readAll(), Path("b")));
  EXPECT_EQ(Tree(Path("b"))["a/b.txt"], "data");

  // Empty, null and missing inputs return false, and each still reports OnFinished(false) exactly
  // once, so a caller waiting for the callback is not left hanging.
  for (auto call : std::vector<std::function<bool(Recorder*)>>{
           [&](Recorder* r) { return ZipHelper::UnzipFile(QString(), Path("c"), {}, r); },
           [&](Recorder* r) { return ZipHelper::UnzipFile(Path("b.zip"), QString(), {}, r); },
           [&](Recorder* r) { return ZipHelper::UnzipFile(QByteArray(), Path("c"), {}, r); },
           [&](Recorder* r) { return ZipHelper::UnzipFile(static_cast<QIODevice*>(nullptr), Path("c"), {}, r); },
           [&](Recorder* r) { return ZipHelper::UnzipFile(Path("missing.zip"), Path("c"), {}, r); }}) {
    Recorder r;
    EXPECT_FALSE(call(&r));
    EXPECT_EQ(r.finished, std::vector<bool>{false});
  }
}

TEST_F(PackageTest, ZipHelperFolderEntriesMakeTheirParentsAndLaterEntriesReplaceEarlierOnes) {
  // "a/b/" comes without an entry for "a/", so the parent has to be made along with it. The
  // archive ends up with two entries named dup.txt, and the later one wins.
  WriteRawZip(Path("a.zip"), {{"a/b/", {}, RawEntry::Dir},
                              {"a/b/c.txt", "c"},
                              {"dup.txt", "first"},
                              {"{DUP}", "second"}});
  Recorder cb;
  ASSERT_TRUE(ZipHelper::UnzipFile(Path("a.zip"), Path("out"), {}, &cb));
  EXPECT_EQ(Tree(Path("out")), (std::map<QString, QByteArray>{{"a/b/c.txt", "c"}, {"dup.txt", "second"}}));
  EXPECT_EQ(cb.finished, std::vector<bool>{true});
}

TEST_F(PackageTest, ZipHelperPacksFoldersAndFilesWithPassword) {
  WriteFile(Path("src/a.txt"), "a");
  WriteFile(Path("src/sub/b.txt"), "b");
  WriteFile(Path("src/hidden/c.txt"), "c");
  WriteFile(Path("single.txt"), "single");
  Recorder cb;
  // A folder's raw name ends in a slash. Refusing it drops everything below it, so hidden/c.txt is
  // never packed.
  cb.refuse = {"src/hidden/"};
  ASSERT_TRUE(ZipHelper::Zip({Path("src"), Path("single.txt")}, Path("p.zip"), "secret", &cb, 9));
  // Names start with the packed folder's own name, and a folder is reported after its contents:
  // "src/sub/" follows b.txt, and "src/" comes last of its tree.
  EXPECT_EQ(cb.post, QStringList({"src/a.txt", "src/sub/b.txt", "src/sub/", "src/", "single.txt"}));
  EXPECT_EQ(cb.finished, std::vector<bool>{true});

  // Without the password the call fails instead of writing encrypted or empty files as a success.
  EXPECT_FALSE(ZipHelper::UnzipFile(Path("p.zip"), Path("nopass")));
  ASSERT_TRUE(ZipHelper::UnzipFile(Path("p.zip"), Path("out"), "secret"));
  EXPECT_EQ(Tree(Path("out")), (std::map<QString, QByteArray>{{"single.txt", "single"}, {"src/a.txt", "a"}, {"src/sub/b.txt", "b"}}));

  Recorder missing;
  // One missing source fails the whole call, and no archive is left although src could have been
  // packed.
  EXPECT_FALSE(ZipHelper::Zip({Path("src"), Path("nothing-here")}, Path("q.zip"), {}, &missing));
  EXPECT_EQ(missing.finished, std::vector<bool>{false});
  EXPECT_FALSE(QFile::exists(Path("q.zip")));
}

TEST(FileToolNames, SplitPathsAsDocumented) {
  struct Case {
    QString path, withoutExtension, extension, afterSlash, upper;
  };
  // The split is at the last dot and the last slash: z.tar.gz loses only ".gz". A dot in a folder
  // name, as in "a.d/b", is no extension. A trailing slash gives an empty file name and "dir" as
  // the upper path.
  for (const Case& c : std::vector<Case>{{"a/b.txt", "a/b", ".txt", "b.txt", "a"},
                                         {"a.d/b", "a.d/b", "", "b", "a.d"},
                                         {"name", "name", "", "name", ""},
                                         {"x/y/z.tar.gz", "x/y/z.tar", ".gz", "z.tar.gz", "x/y"},
                                         {"dir/", "dir/", "", "", "dir"}}) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(FileTool::RemoveExpandName(c.path), c.withoutExtension);
    EXPECT_EQ(FileTool::GetExpandName(c.path), c.extension);
    EXPECT_EQ(FileTool::GetFileNameBySring(c.path), c.afterSlash);
    EXPECT_EQ(FileTool::GetUpperPath(c.path), c.upper);
  }
}

TEST(FileToolEncoding, DetectsUtf8AndUtf16) {
  struct Case {
    const char* label;
    QByteArray data;
    QStringConverter::Encoding encoding;
  };
  // The UTF-16 samples need their explicit length, since a zero byte would otherwise end the
  // string. The "bom" sample goes on with a byte that is invalid in UTF-8, so the mark alone
  // decides it. Data that is neither valid nor marked falls back to Utf8.
  for (const Case& c : std::vector<Case>{
           {"ascii", "plain", QStringConverter::Utf8},
           {"utf-8", "\xe8\xaf\xbe\xe6\x96\x87", QStringConverter::Utf8},
           {"bom", "\xEF\xBB\xBF\xff", QStringConverter::Utf8},
           {"utf-16be", QByteArray("\xFE\xFF\x00\x41", 4), QStringConverter::Utf16BE},
           {"utf-16le", QByteArray("\xFF\xFE\x41\x00", 4), QStringConverter::Utf16LE},
           {"latin-1", "caf\xe9!", QStringConverter::Utf8},
           {"short", "\xff", QStringConverter::Utf8},
       }) {
    SCOPED_TRACE(c.label);
    QByteArray data = c.data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(FileTool::GetEncodingType(buffer), c.encoding);
  }
  // Three kinds of invalid input: a continuation byte with no lead, a lead byte UTF-8 does not
  // have, and a lead byte followed by an ordinary character.
  EXPECT_FALSE(FileTool::IsUtf8("\x80"));
  EXPECT_FALSE(FileTool::IsUtf8("\xfe\x80\x80\x80\x80\x80\x80"));
  EXPECT_FALSE(FileTool::IsUtf8("\xc3\x28"));
  // The byte e8 announces three bytes but only two are there. A character cut off at the end
  // throws, where an invalid one returns false.
  EXPECT_THROW(FileTool::IsUtf8("ok\xe8\xaf"), std::runtime_error);
  // Validity is looked at before the byte-order mark, so a marked file cut inside a character fails.
  QByteArray cut("\xEF\xBB\xBFok\xe8\xaf");
  QBuffer buffer(&cut);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(FileTool::GetEncodingType(buffer), std::runtime_error);
}

TEST_F(PackageTest, FileToolWalksAndCopies) {
  WriteFile(Path("t/a.js"), "a");
  WriteFile(Path("t/README"), "r");
  WriteFile(Path("t/sub/b.js"), "b");
  WriteFile(Path("t/sub/c.txt"), "c");
  const QString t = Path("t");
  // nullopt means no filter, whereas the empty list further down returns only paths without a dot,
  // which leaves out a.js, b.js and c.txt.
  EXPECT_EQ(FileTool::GetAllFileNamesByPath(t, std::nullopt).size(), 4);
  EXPECT_EQ(FileTool::GetAllFileNamesByPath(t, QStringList{"js"}), QStringList({t + "/a.js", t + "/sub/b.js"}));
  const QStringList undotted = FileTool::GetAllFileNamesByPath(t, QStringList{});
  EXPECT_TRUE(std::all_of(undotted.begin(), undotted.end(), [](const QString& p) { return !p.contains('.'); }));

  LogCapture log;
  QStringList seen;
  // An exception from the callback is logged with the file's path and ends the work on that file
  // only: b.js is still visited after a.js has thrown.
  FileTool::RecursionFileExecute(t, QString("js"), [&](const QString& file) {
    seen << QFileInfo(file).fileName();
    if (file.endsWith("a.js")) throw std::runtime_error("boom");
  });
  EXPECT_EQ(seen, QStringList({"a.js", "b.js"}));
  EXPECT_TRUE(log.Contains("RecursionFileExecute Error :" + t + "/a.js Exception:boom"));

  FileTool::CopyDirectory(t, Path("copy"));
  EXPECT_EQ(Tree(Path("copy")), Tree(t));
  // The target already holds the files from the first copy. CopyDirectory throws on that, while
  // SafeCopyDirectory accepts it.
  EXPECT_THROW(FileTool::CopyDirectory(t, Path("copy")), std::runtime_error);
  EXPECT_NO_THROW(FileTool::SafeCopyDirectory(t, Path("copy")));
  // DeleteDirectory empties the folder but keeps it; DeleteDirectoryAll removes the folder as
  // well.
  FileTool::DeleteDirectory(Path("copy"));
  EXPECT_TRUE(QDir(Path("copy")).exists());
  EXPECT_TRUE(AllPaths(Path("copy")).isEmpty());
  FileTool::DeleteDirectoryAll(Path("copy"));
  EXPECT_FALSE(QDir(Path("copy")).exists());
}

TEST(MD5ToolDigests, KeepTheirForms) {
  QByteArray leadingA;
  // Searches the decimal numbers for one whose digest begins with the byte 0x0a, since only a byte
  // below 0x10 shows whether its leading zero is printed.
  for (int i = 0; leadingA.isEmpty(); ++i) {
    const QByteArray candidate = QByteArray::number(i);
    if (QCryptographicHash::hash(candidate, QCryptographicHash::Md5)[0] == '\x0a') leadingA = candidate;
  }
  const QString digest = MD5Tool::GetMD5(leadingA);
  EXPECT_TRUE(digest.startsWith('a'));
  EXPECT_FALSE(digest.startsWith("0a"));
  // GetMD5 prints each byte without padding, so 00, 04 and 09 become 0, 4 and 9 and the text has
  // 29 characters, not 32. GetMD5FromString gives the same digest in upper case and padded. Stored
  // values in one form never match the other, so neither may be tidied up.
  EXPECT_EQ(MD5Tool::GetMD5(""), "d41d8cd98f0b24e980998ecf8427e");
  EXPECT_EQ(MD5Tool::GetMD5FromString(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5Tool::GetHashMD5(""), 1132568913);
  EXPECT_EQ(MD5Tool::ToHash(""), 1132568913);
  EXPECT_EQ(MD5Tool::GetStringToHash("abc"), MD5Tool::GetHashMD5("abc"));
  EXPECT_EQ(MD5Tool::GetObjectMD5(QVariant(42)), MD5Tool::GetObjectMD5(QVariant(42)));
  EXPECT_NE(MD5Tool::GetObjectMD5(QVariant(42)), MD5Tool::GetObjectMD5(QVariant(43)));
  LogCapture log;
  // A null value is no error for the caller: the result is empty and the log says why. A file that
  // cannot be read also gives an empty string.
  EXPECT_EQ(MD5Tool::GetObjectMD5(QVariant()), "");
  EXPECT_TRUE(log.Contains("obj is Null !"));
  EXPECT_EQ(MD5Tool::GetFileMD5("/nonexistent/file"), "");
}

}  // namespace
}  // namespace packages::test
