/*
 * Exercises the preference store through its public calls: typed reads and writes, saves,
 * deletions, file modes, damaged files and a killed writer. Tests of what was stored let one Prefs
 * go out of scope, or leave it open, and read the same path through a new one, so the answer has
 * to come from disk. Two small programs, named by PREFS_READER and PREFS_WRITER, do the work that
 * needs another user or a process that can be killed. gtest builds a new fixture, and so a new
 * temporary folder, for each test.
 */
#include "platform/prefs.h"

#include "tests/platform/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using platform::Prefs;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  // The data folder is not created here, so the store has to make it. A test that puts its own
  // file there first must call mkpath itself.
  QString File() const { return dir_.filePath(QStringLiteral("data/prefs.sqlite3")); }
  QTemporaryDir dir_;
};

// Gives the permission bits without the file type, so a regular file of mode 0100600 gives 0600.
// The zeroed struct makes a failed stat give 0, which matches none of the expected modes.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST_F(PrefsTest, ReadsGiveTheDefaultForMissingKeysAndOtherTypes) {
  Prefs prefs(File());
  prefs.SetString(QStringLiteral("s"), QStringLiteral("text"));
  prefs.SetInt(QStringLiteral("i"), -7);
  prefs.SetFloat(QStringLiteral("f"), 2.5f);
  struct Case {
    const char* key;
    QString asString;
    int asInt;
    float asFloat;
  };
  // In the first three rows one column holds the stored value and the other two the default passed
  // to that getter. Key "i" reads as -7 through GetInt, but as "dflt" and 9.5 through the others:
  // nothing is converted.
  const Case cases[] = {
      {"s", QStringLiteral("text"), 99, 9.5f},
      {"i", QStringLiteral("dflt"), -7, 9.5f},
      {"f", QStringLiteral("dflt"), 99, 2.5f},
      {"missing", QStringLiteral("dflt"), 99, 9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QString::fromLatin1(c.key);
    EXPECT_EQ(prefs.GetString(key, QStringLiteral("dflt")), c.asString);
    EXPECT_EQ(prefs.GetInt(key, 99), c.asInt);
    EXPECT_EQ(prefs.GetFloat(key, 9.5f), c.asFloat);
  }
  EXPECT_EQ(prefs.GetString(QStringLiteral("missing")), QString());
  EXPECT_EQ(prefs.GetInt(QStringLiteral("missing")), 0);

  // A setter replaces the type along with the value: "s" held text, and now its string getter
  // falls back to the default.
  prefs.SetInt(QStringLiteral("s"), 3);
  EXPECT_EQ(prefs.GetInt(QStringLiteral("s")), 3);
  EXPECT_EQ(prefs.GetString(QStringLiteral("s"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(PrefsTest, FreeTextKeysAndExactValuesSurviveAReopen) {
  const QString slash = QStringLiteral("12/#SyncCPStatus");
  const QString chinese = QStringLiteral("课程\\进度#第一课");
  // Neither 0.6 nor 0.1 has an exact binary form, and the others are very small, very large or
  // long. They are compared with EXPECT_EQ and not with a tolerance, so a form that drops digits
  // on the way to disk fails.
  const float floats[] = {0.6f, 0.1f, 1e-7f, -3.4e38f, 123456.789f};
  {
    Prefs prefs(File());
    prefs.SetInt(slash, 1);
    prefs.SetString(chinese, QStringLiteral("你好, \"world\"\n"));
    prefs.SetInt(QStringLiteral("max"), 2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // minus sign is not part of the literal.
    prefs.SetInt(QStringLiteral("min"), -2147483647 - 1);
    for (int i = 0; i < 5; ++i) prefs.SetFloat(QStringLiteral("f%1").arg(i), floats[i]);
    ASSERT_TRUE(prefs.Save()) << prefs.LastError().toStdString();
  }
  Prefs prefs(File());
  EXPECT_EQ(prefs.GetInt(slash), 1);
  EXPECT_EQ(prefs.GetString(chinese), QStringLiteral("你好, \"world\"\n"));
  EXPECT_EQ(prefs.GetInt(QStringLiteral("max")), 2147483647);
  EXPECT_EQ(prefs.GetInt(QStringLiteral("min")), -2147483647 - 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(prefs.GetFloat(QStringLiteral("f%1").arg(i)), floats[i]) << i;
  EXPECT_EQ(prefs.GetFloat(QStringLiteral("f0")), 0.6f);
}

// 1.0 and 1, or "1" and 1, can pass for equal in a loose comparison. A save that skipped such a
// pair as unchanged would keep the old type, and the getter would then return its default of -1
// after the reopen.
TEST_F(PrefsTest, AValueOfAnotherTypeReplacesAnEqualLookingOne) {
  {
    Prefs prefs(File());
    prefs.SetFloat(QStringLiteral("float then int"), 1.f);
    prefs.SetString(QStringLiteral("text then int"), QStringLiteral("1"));
    prefs.SetInt(QStringLiteral("int then float"), 0);
    prefs.SetInt(QStringLiteral("int then int"), 7);
    ASSERT_TRUE(prefs.Save());
  }
  {
    Prefs prefs(File());
    prefs.SetInt(QStringLiteral("float then int"), 1);
    prefs.SetInt(QStringLiteral("text then int"), 1);
    prefs.SetFloat(QStringLiteral("int then float"), 0.f);
    prefs.SetInt(QStringLiteral("int then int"), 7);
    ASSERT_TRUE(prefs.Save());
  }
  Prefs prefs(File());
  EXPECT_EQ(prefs.GetInt(QStringLiteral("float then int"), -1), 1);
  EXPECT_EQ(prefs.GetInt(QStringLiteral("text then int"), -1), 1);
  EXPECT_EQ(prefs.GetFloat(QStringLiteral("int then float"), -1.f), 0.f);
  EXPECT_EQ(prefs.GetInt(QStringLiteral("int then int")), 7);
}

TEST_F(PrefsTest, DeletionsPersist) {
  {
    Prefs prefs(File());
    prefs.SetInt(QStringLiteral("a"), 1);
    prefs.SetInt(QStringLiteral("b"), 2);
    ASSERT_TRUE(prefs.Save());
    prefs.DeleteKey(QStringLiteral("a"));
    ASSERT_TRUE(prefs.Save());
  }
  {
    Prefs prefs(File());
    EXPECT_FALSE(prefs.HasKey(QStringLiteral("a")));
    EXPECT_TRUE(prefs.HasKey(QStringLiteral("b")));
    // Clearing and setting go into the same save, so the order has to hold: "b" from the earlier
    // session is gone and "c", set after the clearing, stays.
    prefs.DeleteAll();
    prefs.SetInt(QStringLiteral("c"), 3);
    ASSERT_TRUE(prefs.Save());
  }
  Prefs prefs(File());
  EXPECT_EQ(prefs.Count(), 1);
  EXPECT_EQ(prefs.GetInt(QStringLiteral("c")), 3);
}

TEST_F(PrefsTest, SettersInOneTurnAreWrittenTogetherAtItsEnd) {
  Prefs writer(File());
  writer.SetInt(QStringLiteral("a"), 1);
  writer.SetString(QStringLiteral("b"), QStringLiteral("2"));
  writer.SetFloat(QStringLiteral("c"), 3.0f);
  // A second store on the same path sees only what is on disk. It finds nothing until
  // processEvents lets the pending write run, although no test code calls Save.
  EXPECT_EQ(Prefs(File()).Count(), 0);
  QCoreApplication::processEvents();
  Prefs reader(File());
  EXPECT_EQ(reader.Count(), 3);
  EXPECT_EQ(reader.GetString(QStringLiteral("b")), QStringLiteral("2"));
}

TEST_F(PrefsTest, FileIsPrivateToTheUser) {
  Prefs prefs(File());
  prefs.SetString(QStringLiteral("pelmora_token"), QStringLiteral("t"));
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(ModeOf(File()), 0600u);
  EXPECT_EQ(ModeOf(QFileInfo(File()).absolutePath()), 0700u);
  // The store is still open here, so the listing also takes in side files kept next to the
  // database, which would expose the same values if their modes were wider.
  for (const QString& f : QDir(QFileInfo(File()).absolutePath()).entryList(QDir::Files))
    EXPECT_EQ(ModeOf(QFileInfo(File()).absolutePath() + u'/' + f), 0600u) << f.toStdString();
}

TEST_F(PrefsTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
  QDir().mkpath(QFileInfo(File()).absolutePath());
  {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes lack the header that an SQLite file starts with. The size of 8192 is checked
    // again below, to show that the file was kept whole under its new name.
    f.write(QByteArray(8192, '\x5a'));
  }
  LogCapture capture;
  {
    Prefs prefs(File());
    EXPECT_EQ(prefs.Count(), 0);
    EXPECT_TRUE(capture.Contains(QStringLiteral("damaged")));
    prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(prefs.Save()) << prefs.LastError().toStdString();
  }
  const QStringList aside = QDir(QFileInfo(File()).absolutePath()).entryList({QStringLiteral("prefs.sqlite3.damaged-*")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(QFileInfo(QFileInfo(File()).absolutePath() + u'/' + aside[0]).size(), 8192);
  EXPECT_EQ(Prefs(File()).GetInt(QStringLiteral("is_ok_agreement")), 1);
}

TEST_F(PrefsTest, ATruncatedDatabaseIsMovedAside) {
  {
    Prefs prefs(File());
    // At 40 characters each, 2000 values come to at least 80000 bytes, well over the 16384
    // required below.
    for (int i = 0; i < 2000; ++i) prefs.SetString(QStringLiteral("k%1").arg(i), QString(40, u'x'));
    ASSERT_TRUE(prefs.Save());
  }
  {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 16384);
    // Overwrites bytes 8192 to 12287 in place. Length and header stay as they were, so the damage
    // only shows to a check that looks further into the file.
    f.seek(8192);
    f.write(QByteArray(4096, '\xff'));
  }
  LogCapture capture;
  Prefs prefs(File());
  EXPECT_EQ(prefs.Count(), 0);
  EXPECT_TRUE(capture.Contains(QStringLiteral("damaged")));
  prefs.SetInt(QStringLiteral("x"), 1);
  EXPECT_TRUE(prefs.Save());
}

TEST_F(PrefsTest, AnSqliteFileOfAnotherShapeIsMovedAside) {
  // Both are valid SQLite files, so only their tables tell them apart from a store: the first has
  // no table called prefs, the second has one with the columns name and value.
  const char* const shapes[] = {
      "CREATE TABLE settings(k TEXT, v TEXT); INSERT INTO settings VALUES('a', 'b');",
      "CREATE TABLE prefs(name TEXT, value TEXT); INSERT INTO prefs VALUES('a', 'b');",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    // Each shape gets its own folder, so the count of one moved file below cannot include the one
    // from the round before.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.sqlite3"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, shape, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    LogCapture capture;
    {
      Prefs prefs(file);
      EXPECT_EQ(prefs.Count(), 0);
      EXPECT_TRUE(capture.Contains(QStringLiteral("damaged")));
      prefs.SetInt(QStringLiteral("is_ok_agreement"), 1);
      ASSERT_TRUE(prefs.Save()) << prefs.LastError().toStdString();
    }
    EXPECT_EQ(Prefs(file).GetInt(QStringLiteral("is_ok_agreement")), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("prefs.sqlite3.damaged-*")}).size(), 1);
  }
}

// The store in a folder its user cannot write, looked at by that user: root writes anywhere, so
// under root the reader runs as "nobody", for whom the folder is read-only too.
TEST_F(PrefsTest, AStoreThatCannotBeWrittenIsReadAndItsSavesFailQuietly) {
  const QString folder = QFileInfo(File()).absolutePath();
  for (const bool withLog : {false, true}) {
    SCOPED_TRACE(withLog ? "left with its log" : "closed cleanly");
    QDir(folder).removeRecursively();
    // Held in an optional so that the test decides when the store closes: before the reader runs
    // in one round, after it in the other.
    std::optional<Prefs> writer(std::in_place, File());
    writer->SetInt(QStringLiteral("is_ok_agreement"), 1);
    ASSERT_TRUE(writer->Save());
    // A store still open keeps its log file, as after a crash; the reader must replay it.
    if (!withLog) writer.reset();
    ASSERT_EQ(QFile::exists(File() + QStringLiteral("-wal")), withLog);
    // The other user needs read access to the files and a way through the outer folder, which
    // QTemporaryDir makes private. Taking write access from the inner folder also keeps new side
    // files from being created there.
    for (const QString& f : QDir(folder).entryList(QDir::Files)) ::chmod(QFile::encodeName(folder + u'/' + f), 0644);
    ::chmod(QFile::encodeName(dir_.path()), 0755);
    ::chmod(QFile::encodeName(folder), 0555);

    QProcess reader;
    if (::geteuid() == 0) {
      reader.setChildProcessModifier([] {
        // The group has to go first: once the user id is dropped, the process may no longer change
        // its group. On failure the child leaves with 3, which the exit code check below catches.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      });
    }
    reader.start(QStringLiteral(PREFS_READER), {File(), QStringLiteral("is_ok_agreement")});
    ASSERT_TRUE(reader.waitForFinished(10000));
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    const QString log = QString::fromUtf8(reader.readAllStandardError());
    ::chmod(QFile::encodeName(folder), 0700);
    // Closed only after the folder is writable again, so that SQLite can fold the log into the
    // database and remove it.
    writer.reset();
    ASSERT_EQ(reader.exitCode(), 0) << log.toStdString();
    // The first 1 comes from disk, the two saves of 2 and 3 fail, and the last 3 is the value
    // still held in memory. The file itself keeps 1, as the reopen below shows.
    EXPECT_EQ(out, QStringLiteral("1\nnot saved\nnot saved\n3\n")) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("read-only")), 2) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("cannot create"))) << log.toStdString();
    EXPECT_EQ(Prefs(File()).GetInt(QStringLiteral("is_ok_agreement")), 1);
  }
}

TEST_F(PrefsTest, AKilledWriterLeavesACompleteState) {
  constexpr int kKeys = 40;
  // The runs share one file and the writer continues from the generation it finds, so a lower
  // number than in the run before would mean that a finished save was lost.
  int lastGen = 0;
  auto* random = QRandomGenerator::global();
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    QProcess writer;
    writer.start(QStringLiteral(PREFS_WRITER), {File(), QString::number(kKeys)});
    ASSERT_TRUE(writer.waitForStarted());
    // Half of the kills land while the store opens, half in the middle of the stream of saves.
    if (run % 2) writer.waitForReadyRead(10000);
    QThread::usleep(random->bounded(30000));
    // kill sends SIGKILL, so the writer gets no chance to finish or close anything. Waiting for
    // its end makes sure it no longer holds the file when the store is opened.
    writer.kill();
    writer.waitForFinished();

    Prefs prefs(File());
    const int gen = prefs.GetInt(QStringLiteral("gen"));
    EXPECT_GE(gen, lastGen);
    lastGen = gen;
    // Generation 0 means that no save was completed, so not a single key of an unfinished one may
    // show.
    if (gen == 0) {
      EXPECT_EQ(prefs.Count(), 0);
      continue;
    }
    // One key for "gen", two for each k, and "odd" in odd generations only: 82 keys at generation
    // 7, 81 at generation 8.
    EXPECT_EQ(prefs.Count(), 1 + 2 * kKeys + (gen % 2));
    for (int k = 0; k < kKeys; ++k) {
      ASSERT_EQ(prefs.GetString(QStringLiteral("text/%1").arg(k)), QStringLiteral("第%1代").arg(gen)) << k;
      // Uses the same expression as the writer, so the floats can be compared exactly.
      ASSERT_EQ(prefs.GetFloat(QStringLiteral("float#%1").arg(k)), float(gen) / 10.0f) << k;
    }
    EXPECT_EQ(prefs.GetInt(QStringLiteral("odd"), -1), gen % 2 ? gen : -1);
  }
  // Guards against a run in which each writer died before its first save, which would leave the
  // checks above untested.
  EXPECT_GT(lastGen, 0);
}
