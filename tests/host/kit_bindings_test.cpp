// The drawing and path kit, the shell's helpers and the tweens as lesson code meets them when it
// goes wrong: sizes it controls, values that are not numbers, files it must not touch, memory it
// holds and objects it carries from one lesson into the next.
#include "host_fixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <fstream>
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "host/host_memory.h"
#include "host/ui_path.h"

namespace com::vantrel::starter::test {
namespace {

// A lesson with `attempt(f)`: what f gives as text, "ok" for nothing, or "error: " and why.
QByteArray Lesson(const char* body) {
  // The qualified name picks the two-argument helper of the enclosing namespace, which this
  // overload would otherwise hide. The second argument adds attempt() to the script. Because
  // attempt() turns a throw into text, one Init can record a dozen refusals in a row; without it
  // the first throw would end Init and leave the later fields unset.
  return test::Lesson(body, R"(
    function attempt(f) { try { var v = f(); return v === undefined ? "ok" : String(v); } catch (e) { return "error: " + e.message; } })");
}

// One recorded field of a lesson's result object. The text is compared as a prefix, so an expected
// "3" would also accept "30"; write enough of a message to tell it from its neighbours.
struct Case {
  const char* field;
  const char* expected;  // the start of the recorded text
};

// Looks up each field by name and goes on after a mismatch, so one run shows all the wrong fields.
// A field the lesson did not record reads as "undefined" and fails like a wrong value.
void ExpectFields(const QJSValue& r, std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const QString actual = r.property(c.field).toString();
    // fromUtf8 matters here: some expected messages contain the character …, which would not match
    // if the bytes were taken as Latin-1.
    EXPECT_TRUE(actual.startsWith(QString::fromUtf8(c.expected))) << "actual: " << actual.toStdString();
  }
}

// The sizes are chosen so that doing the work first would stall or exhaust the process. huge has a
// length but no elements, so a binding that read the points before checking the count would loop
// 2147483647 times. deck is a sparse array of the greatest length script allows, 4294967295. The
// last two fields are calls that must succeed: a huge count on a four-point spline, and a shake
// count under the limit.
TEST_F(HostTest, WorkSizedByAnArgumentIsRefusedBeforeItRunsNamingTheLimit) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var red = {r: 255, g: 0, b: 0, a: 255};
      var huge = {length: 2147483647};
      var canvas = new TextureDrawingAux(16, 16, 1);
      var closed = new CatmullRomSpline([{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}, {x: 0, y: 10}], true);
      var open = new CatmullRomSpline([{x: 0, y: 0}, {x: 10, y: 0}, {x: 20, y: 10}, {x: 30, y: 10}, {x: 40, y: 0}], false);
      var deck = []; deck.length = 4294967295;
      var node = GameObject.Create("Shaken");
      this.r = {
        shuffle: attempt(function () { Externs.Shuffle(deck); }),
        splinePoints: attempt(function () { new CatmullRomSpline(huge, false); }),
        setPoints: attempt(function () { open.set(huge, false); }),
        polygon: attempt(function () { canvas.DrawPolygon(huge, red); }),
        pixels: attempt(function () { canvas.SetPixels(huge); }),
        length: attempt(function () { return open.approxLength(2147483647); }),
        turned: attempt(function () { canvas.DrawRectangle(8, 8, 2000000000, 2000000000, 0.5, red, false); }),
        shakes: attempt(function () { Tool.UTools.DoRotateShake(node, 10, 2147483647, 1); }),
        side: attempt(function () { new TextureDrawingAux(100000, 4, 1); }),
        radius: attempt(function () { canvas.DrawCircle(2, 2, 1000000, red); }),
        // Bounded by the points themselves: the answer of a single round.
        nearest: attempt(function () { return closed.nearest({x: 1, y: 9}, 0, 2147483647); }),
        fewShakes: attempt(function () { return Tool.UTools.DoRotateShake(node, 10, 3, 1).Duration(); }),
      };
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // Each refusal states its limit, and where a size was given also that size, so a lesson's author
  // can see what to change. For nearest, point (1, 9) lies closest to corner (0, 10), which is
  // index 3 of the square.
  ExpectFields(Field(mono, "r"), {
      {"shuffle", "error: Shuffle takes at most 65536 items"},
      {"splinePoints", "error: CatmullRomSpline takes at most 65536 items"},
      {"setPoints", "error: CatmullRomSpline.set takes at most 65536 items"},
      {"polygon", "error: DrawPolygon takes at most 8192 items"},
      {"pixels", "error: SetPixels takes at most 67108864 items"},
      {"length", "error: a length takes 2 … 50000 samples"},
      {"turned", "error: a turned rectangle of 2000000000 x 2000000000 (each side at most 65536)"},
      {"shakes", "error: DoRotateShake takes at most 1000 shakes"},
      {"side", "error: a canvas of 100000 x 4 (each side 1 … 8192)"},
      {"radius", "error: brush radius 1000000 is outside 0 … 2048"},
      {"nearest", "3"},
      {"fewShakes", "1"},
  });
}

// Two rules side by side: a coordinate that is absent counts as 0, while one that is present but
// NaN or infinite is refused with the name of the call. The first rule is checked through a pencil
// stroke and an anchored position given without y.
TEST_F(HostTest, PointsTimesAndAnglesMustBeNumbersAndAMissingCoordinateReadsZero) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var red = {r: 255, g: 0, b: 0, a: 255};
      var canvas = new TextureDrawingAux(8, 4, 1);
      canvas.DrawPencil({x: 1}, {x: 6}, 1, red);
      this.row = [0, 1, 2, 3, 4, 5, 6, 7].map(function (x) { return canvas.GetPixel(x, 0).a; }).join();
      var panel = GameObject.Create("Panel");
      Externs.SetAnchoredPos(panel, 9, {x: 5});
      var seq = DOTween.Sequence();
      this.r = {
        nanPoint: attempt(function () { canvas.DrawPencil({x: NaN, y: 1}, {x: 2, y: 2}, 1, red); }),
        nanPolygon: attempt(function () { canvas.DrawPolygon([{x: 0, y: 0}, {x: Infinity, y: 1}, {x: 1, y: 3}], red); }),
        nanAngle: attempt(function () { canvas.DrawRectangle(2, 2, 3, 3, NaN, red, false); }),
        nanSpline: attempt(function () { new CatmullRomSpline([{x: 0, y: 0}, {x: 1, y: NaN}, {x: 2, y: 0}, {x: 3, y: 0}], false); }),
        nanParameter: attempt(function () { CatmullRomSpline.calculate(NaN, [{x: 0, y: 0}], true); }),
        endlessInterval: attempt(function () { seq.AppendInterval(Infinity); }),
        nanDelay: attempt(function () { seq.SetDelay(NaN); }),
        nanDuration: attempt(function () { DOTween.DOScale(panel, 1, NaN); }),
        nanEnd: attempt(function () { DOTween.DOAnchorPos(panel, {x: NaN, y: 0}, 1); }),
        nanShake: attempt(function () { Tool.UTools.DoRotateShake(panel, NaN, 2, 1); }),
        nanAlpha: attempt(function () { Externs.SetLocalX(panel, Infinity); }),
        nanMix: attempt(function () { seq.AppendInterval(0.5); return "fine"; }),
      };
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // The stroke runs from (1, 0) to (6, 0) with radius 1. Its band begins at column 1 without a
  // disc at the start, so column 0 stays empty, and the disc at the end reaches column 6 + 1 = 7.
  EXPECT_EQ(Field(mono, "row").toString(), "0,255,255,255,255,255,255,255");
  engine::Node* panel = engine_->scenes().Find("Panel");
  ASSERT_TRUE(panel);
  // The lesson passed {x: 5} with no y, and the engine's node ends up at (5, 0).
  EXPECT_EQ(panel->anchoredPosition(), engine::Vec2(5, 0));
  // The last field is the control: it appends a finite interval to the same sequence that has just
  // refused an infinite interval and a NaN delay, so a refusal must leave the sequence usable.
  ExpectFields(Field(mono, "r"), {
      {"nanPoint", "error: DrawPencil needs points with finite x and y"},
      {"nanPolygon", "error: DrawPolygon needs points with finite x and y"},
      {"nanAngle", "error: DrawRectangle needs a finite number"},
      {"nanSpline", "error: CatmullRomSpline needs points with finite x and y"},
      {"nanParameter", "error: CatmullRomSpline.calculate needs a finite number"},
      {"endlessInterval", "error: AppendInterval needs a finite number"},
      {"nanDelay", "error: SetDelay needs a finite number"},
      {"nanDuration", "error: DOScale needs a finite number"},
      {"nanEnd", "error: DOAnchorPos needs points with finite x and y"},
      {"nanShake", "error: DoRotateShake needs a finite number"},
      {"nanAlpha", "error: SetLocalX needs a finite number"},
      {"nanMix", "fine"},
  });
}

// Each table row holds a component, a property, a value outside the enum and a value inside it.
// The script reads the property, writes the bad value, reads again, then writes the good value. A
// bad write is expected to be ignored without a throw, since nothing here catches one. Components
// are reused when the node already has them, so the four Text rows act on a single Text.
TEST_F(HostTest, OutOfRangeEnumWritesLeaveTheComponentAsItWas) {
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      var node = GameObject.Create("Widgets");
      var table = [["Image", "type", 7, 1], ["Image", "fillMethod", -1, 2], ["Canvas", "screenMatchMode", 5, 1],
                   ["Text", "fontStyle", 40, 3], ["Text", "alignment", 99, 4], ["Text", "horizontalOverflow", 2, 1],
                   ["Text", "verticalOverflow", -3, 1], ["Slider", "direction", 4, 2], ["Scrollbar", "direction", 9, 3],
                   ["Button", "transition", 2, 0], ["InputField", "contentType", 9, 7], ["ScrollRect", "movementType", 3, 2],
                   ["GridLayoutGroup", "childAlignment", 9, 8], ["GridLayoutGroup", "startAxis", 2, 1],
                   ["GridLayoutGroup", "constraint", 3, 2], ["ContentSizeFitter", "horizontalFit", 3, 2],
                   ["ContentSizeFitter", "verticalFit", -1, 1]];
      var seen = [];
      table.forEach(function (row) {
        var c = GameObject.GetComponent(node, row[0]) || GameObject.AddComponent(node, row[0]);
        var before = c[row[1]];
        c[row[1]] = row[2];
        var afterBad = c[row[1]];
        c[row[1]] = row[3];
        seen.push(row[0] + "." + row[1] + " " + (afterBad === before) + " " + c[row[1]]);
      });
      this.seen = seen;
    })"));
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // In "Image.type true 1", true says that writing 7 left the old value in place, and 1 is the
  // good value read back, which shows the property still takes writes. The lists are joined into
  // one string so that a failure prints all rows and the differing one stands out.
  EXPECT_EQ(Field(mono, "seen").toVariant().toStringList().join('\n').toStdString(),
            QStringList({"Image.type true 1", "Image.fillMethod true 2", "Canvas.screenMatchMode true 1",
                         "Text.fontStyle true 3", "Text.alignment true 4", "Text.horizontalOverflow true 1",
                         "Text.verticalOverflow true 1", "Slider.direction true 2", "Scrollbar.direction true 3",
                         "Button.transition true 0", "InputField.contentType true 7", "ScrollRect.movementType true 2",
                         "GridLayoutGroup.childAlignment true 8", "GridLayoutGroup.startAxis true 1",
                         "GridLayoutGroup.constraint true 2", "ContentSizeFitter.horizontalFit true 2",
                         "ContentSizeFitter.verticalFit true 1"})
                .join('\n')
                .toStdString());
  engine::Node* node = engine_->scenes().Find("Widgets");
  ASSERT_TRUE(node);
  // Read from the engine's side as well, so that a binding that merely echoed its own stored
  // number would not pass: script value 1 has to arrive as Filled, and 4 as MiddleCenter.
  EXPECT_EQ(node->GetComponent<engine::Image>()->type(), engine::Image::Filled);
  EXPECT_EQ(node->GetComponent<engine::Text>()->alignment(), engine::Text::MiddleCenter);
}

// Encodes a picture of a single colour in memory, so tests can put real image files in a package
// without fixtures on disk. The default is 2 x 2 pixels; the budget test asks for 2048 x 2048,
// which stays small as a file but takes 16 MiB once decoded.
QByteArray Png(QColor colour, QSize size = {2, 2}) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  QByteArray bytes;
  // The buffer writes straight into bytes and keeps a pointer to it, so bytes has to be declared
  // first and outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Covers the script names of the texture tools and the static spline calls, with and without their
// namespace. The order inside Init matters: a is appended to b before b's pixels are read, and b
// is cleared after the result object is built. At that point row 1 of b is painted from end to
// end, so the zeros in cleared can come from ClearTexture alone.
TEST_F(HostTest, TextureToolsSplineStaticsAndStampingAreReachableUnderTheirNames) {
  WritePackage("l00xx001", {{"l00xx001.dll", Lesson(R"(
    Init() {
      var open = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 20, y: 10}, {x: 30, y: 10}, {x: 40, y: 0}];
      var square = [{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}, {x: 0, y: 10}];
      function p(v) { return v.x + "," + v.y; }
      var s = new CatmullRomSpline(open, false);
      var same = s.set(square, true);
      var red = {r: 255, g: 0, b: 0, a: 200}, blue = {r: 0, g: 0, b: 255, a: 200};
      var a = new TextureDrawingAux(4, 2, 1), b = new TextureDrawingAux(4, 2, 1), c = new TextureDrawingAux(3, 3, 1);
      a.DrawRectangle(0, 0, 2, 2, red, false);
      b.DrawRectangle(1, 0, 3, 2, blue, false);
      TextureTools.AppendToTexture(a.Texture, b.Texture);
      c.DrawTexture(1, 1, a.Texture);
      var raw = GameObject.AddComponent(GameObject.Create("Picture"), "RawImage");
      com.vantrel.starter.Kit.ShowPicture(raw, "pictures/green.png");
      var d = new TextureDrawingAux(2, 2, 1);
      d.DrawTexture(0, 0, raw);
      this.r = {
        setGivesTheSpline: same === s,
        set: s.spanCount + " " + s.continuous + " " + p(s.valueAt(0.25)),
        calculateT: p(CatmullRomSpline.calculate(0.25, square, true)),
        calculateSpan: p(CatmullRomSpline.calculate(1, 0, open, false)),
        derivativeSpan: p(CatmullRomSpline.derivative(1, 0, open, false)),
        derivativeT: p(com.vantrel.starter.CatmullRomSpline.derivative(0, square, true)),
        // The static form takes the span index as it is; the open instance adds one.
        staticOpen: p(CatmullRomSpline.calculate(0, open, false)),
        tooFew: attempt(function () { CatmullRomSpline.calculate(0.5, [{x: 0, y: 0}], false); }),
        texture: a.Texture.width + "x" + a.Texture.height,
        merged: [0, 1, 2, 3].map(function (x) { var q = b.GetPixel(x, 0); return q.r + "/" + q.b + "/" + q.a; }).join(" "),
        stamped: [c.GetPixel(1, 1).r, c.GetPixel(1, 1).a, c.GetPixel(0, 0).a, c.GetPixel(2, 2).a].join(),
        picture: [d.GetPixel(0, 0).g, d.GetPixel(1, 1).a].join(),
        sameTools: com.vantrel.starter.TextureTools === TextureTools,
        notATexture: attempt(function () { TextureTools.AppendToTexture(a.Texture, {}); }),
        notASource: attempt(function () { TextureTools.AppendToTexture(null, b.Texture); }),
        notAPicture: attempt(function () { c.DrawTexture(0, 0, GameObject.Create("Empty")); }),
        intoAPicture: attempt(function () { TextureTools.ClearTexture(raw); }),
      };
      TextureTools.ClearTexture(b.Texture);
      this.r.cleared = [0, 1, 2, 3].map(function (x) { return b.GetPixel(x, 1).a; }).join();
    })")}, {"pictures/green.png", Png(QColor(0, 255, 0))}});
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // Worked values: for set, 0.25 of four spans is the start of span 1, corner (10, 0). A
  // derivative is half the distance between the neighbouring points, so at open index 1 it is ((20
  // - 0) / 2, (10 - 0) / 2) = (10, 5). Red with alpha 200 drawn on an empty canvas is stored as
  // 200 with alpha 200, and stamping that again gives 200 * 200 / 255 = 156.8, cut to 156. A
  // RawImage is accepted as a source but refused as a target.
  ExpectFields(Field(mono, "r"), {
      {"setGivesTheSpline", "true"},
      {"set", "4 true 10,0"},
      {"calculateT", "10,0"},
      {"calculateSpan", "10,0"},
      {"derivativeSpan", "10,5"},
      {"derivativeT", "5,-5"},
      {"staticOpen", "0,0"},
      {"tooFew", "error: an open spline needs at least 4 points"},
      {"texture", "4x2"},
      // Taken where the source's alpha is above the target's; equal alpha keeps the target.
      {"merged", "200/0/200 0/200/200 0/200/200 0/200/200"},
      {"stamped", "156,156,0,156"},
      {"picture", "255,255"},
      {"sameTools", "true"},
      {"notATexture", "error: TextureTools.AppendToTexture needs a canvas's Texture"},
      {"notASource", "error: TextureTools.AppendToTexture needs a texture: a canvas's Texture, or a RawImage"},
      {"notAPicture", "error: DrawTexture needs a texture"},
      {"intoAPicture", "error: TextureTools.ClearTexture needs a canvas's Texture"},
      {"cleared", "0,0,0,0"},
  });
}

// The names spell the protected files in several ways: plainly, in capitals, through "./" and
// "..", and as a path into a neighbouring folder. One unlisted name must still be writable,
// otherwise a SaveToFile that refused everything would pass.
TEST_F(HostTest, SaveToFileLeavesThePackagesOwnFilesAloneAndTheLessonStartsAgain) {
  const QByteArray star = Png(QColor(255, 255, 0));
  WritePackage("l00xx001", {{"l00xx001.dll", Lesson(R"(
    Init() {
      var canvas = new TextureDrawingAux(4, 4, 1);
      var names = ["l00xx001.dll", "manifest.json", "manifest.sig", "MANIFEST.JSON", "./manifest.sig",
                   "pictures/star.png", "pictures/../l00xx001.dll", "../common/common.dll"];
      this.refused = names.map(function (n) { return attempt(function () { canvas.SaveToFile(n); }); });
      this.saved = attempt(function () { canvas.SaveToFile("pictures/drawn.png"); });
    })")}, {"pictures/star.png", star}});
  // The bytes are read from disk before the launch, because the file written by the fixture need
  // not equal the script text passed in. The file is closed again so that the same object can be
  // reopened for the comparison.
  QFile module(lessons_ + "/l00xx001/l00xx001.dll");
  ASSERT_TRUE(module.open(QIODevice::ReadOnly));
  const QByteArray moduleBytes = module.readAll();
  module.close();
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  const QStringList refused = Field(mono, "refused").toVariant().toStringList();
  // An assertion on the count first: the loop below would pass without checking anything if the
  // list came back empty.
  ASSERT_EQ(refused.size(), 8);
  for (const QString& r : refused) EXPECT_TRUE(r.startsWith("error: SaveToFile")) << r.toStdString();
  EXPECT_EQ(Field(mono, "saved").toString(), "ok");
  EXPECT_TRUE(QFile::exists(lessons_ + "/l00xx001/pictures/drawn.png"));
  // A refusal message alone does not prove the file was left alone, for instance if it had been
  // opened for writing and cut to nothing before the error. So the module and the listed picture
  // are compared byte for byte.
  ASSERT_TRUE(module.open(QIODevice::ReadOnly));
  EXPECT_EQ(module.readAll(), moduleBytes);
  QFile picture(lessons_ + "/l00xx001/pictures/star.png");
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  EXPECT_EQ(picture.readAll(), star);
  // The package still verifies: the next launch runs it.
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  // Unloading is asynchronous, so a few frames have to pass before the next launch.
  Frames(3);
  MainMono* again = Launch(Config("l00xx001"));
  ASSERT_TRUE(again && again->hasEntry());
}

// Runs the same lesson three times, each with a new Path node, to show that a spline comes from
// the node in the current scene and not from an earlier run. The kept path has other coordinates
// on purpose: reading it by mistake would give start 1 and end 1 instead of 10 and 10.
TEST_F(HostTest, EachLessonReadsTheSplineOfItsOwnPathAndNoneOutsideItsScene) {
  // A path kept over scene switches: no lesson reaches it, so none carries its spline along.
  engine::Node* kept = engine_->CreateNode("KeptPath");
  // Keeps the node alive through all three scene unloads below, so it is present in the engine
  // each time the lesson looks for it and gets null.
  engine_->scenes().DontDestroyOnLoad(kept);
  kept->AddComponent<UIPath>()->points = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
  WriteLesson("l00xx001", Lesson(R"(
    Init() {
      this.keptFound = GameObject.Find("KeptPath") !== null;
      var path = GameObject.GetComponent(GameObject.Find("Path"), "UIPath");
      var s = path.Spline;
      this.start = s.valueAt(0).x;
      this.end = s.valueAt(1).y;
      this.spans = path.Spline.spanCount;
    })"));
  for (int lesson = 0; lesson < 3; ++lesson) {
    SCOPED_TRACE(lesson);
    // The callback builds the node that the lesson's Init looks up. Four points make an open path
    // of one span, from the second point (10, 0) to the third (20, 10), which gives the expected
    // start x of 10 and end y of 10.
    MainMono* mono = Launch(Config("l00xx001"), [this] {
      engine_->CreateNode("Path")->AddComponent<UIPath>()->points = {{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    });
    ASSERT_TRUE(mono && mono->hasEntry());
    EXPECT_FALSE(Field(mono, "keptFound").toBool());
    EXPECT_EQ(Field(mono, "start").toNumber(), 10);
    EXPECT_EQ(Field(mono, "end").toNumber(), 10);
    EXPECT_EQ(Field(mono, "spans").toInt(), 1);
    engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
    Frames(3);
    // The previous lesson has to be gone before the next round. An assertion ends the test here,
    // since later rounds would otherwise run against a leftover instance.
    ASSERT_FALSE(Hotfix::DllLoader::HasInstance());
  }
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
std::int64_t StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The colon keeps a key from matching a longer one that begins with the same letters.
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  // Reached when the file cannot be read or has no such line. On a match, stoll skips the padding
  // before the number and stops at the unit behind it.
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed memory in quarantine: the process size says nothing then.
constexpr bool kMeasureProcess = false;
#else
// Tested with a plain if and not with the preprocessor, so the process-size checks are compiled in
// both builds.
constexpr bool kMeasureProcess = true;
#endif

// Runs the lesson tests under a small budget that can be filled within a few frames. 48 MiB is
// exactly twelve canvases of 1024 x 1024 at 4 bytes a pixel.
class BudgetTest : public HostTest {
 public:
  static constexpr std::int64_t kBudget = 48 * HostMemory::kMiB;
  void SetUp() override {
    HostTest::SetUp();
    // Set before a test launches its lesson, so that the lesson runs under the small budget.
    HostMemory::SetLessonBudget(kBudget);
  }
  void TearDown() override {
    HostTest::TearDown();
    // The budget is static and outlives the test object. Without this line, later tests in the
    // same process would inherit the 48 MiB.
    HostMemory::SetLessonBudget(HostMemory::kDefaultBudget);
  }
  // Frames as the app runs them: the event loop deletes what the script collector let go.
  void LiveFrames(int n) {
    // Ticking alone is not enough: an object released through deleteLater is destroyed when its
    // DeferredDelete event is handled, and until then it keeps its share of the budget. The null
    // receiver means the events of all objects are sent.
    for (int i = 0; i < n; ++i) {
      engine_->Tick(1.f / 60);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

// Update makes a canvas each frame and goes through three phases: all canvases kept, all dropped,
// lesson ended. Clear writes to each pixel, so the memory becomes resident and the process size
// has something to show. A refusal is caught in the script, so the lesson runs on after it.
TEST_F(BudgetTest, ACanvasEveryFrameStaysInsideTheLessonsBudgetAndIsGivenBackWhenDroppedAndAtTheEnd) {
  // 4 MiB a canvas, 12 of them in the budget.
  WriteLesson("l00xx001", Lesson(R"(
    Init() { this.kept = []; this.errors = []; this.made = 0; this.keep = true; }
    Update() {
      try {
        var canvas = new TextureDrawingAux(1024, 1024, 1);
        canvas.Clear({r: 1, g: 2, b: 3, a: 4});
        this.made++;
        if (this.keep) this.kept.push(canvas);
      } catch (e) {
        this.errors.push(e.message);
      }
    })"));
  // Both starting values are taken before the launch, so later differences count what this lesson
  // added and not what the process already held.
  const std::int64_t heldBefore = HostMemory::TotalHeld();
  const std::int64_t rssBefore = StatusKiB("VmRSS") * 1024;
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());

  // Kept: the budget runs out and each further canvas is refused.
  LiveFrames(40);
  EXPECT_EQ(Field(mono, "made").toInt(), 12);
  const QStringList errors = Field(mono, "errors").toVariant().toStringList();
  // 40 frames less the 12 successes leave about 28 refusals; 20 allows some slack. The assertion
  // also guards the call to front() below, which needs a list that is not empty.
  ASSERT_GE(errors.size(), 20);
  EXPECT_TRUE(errors.front().startsWith("host memory budget of 48.0 MiB for this lesson is used up: a canvas of 1024 x 1024 needs 4.0 MiB"))
      << errors.front().toStdString();
  EXPECT_LE(HostMemory::TotalHeld() - heldBefore, kBudget);
  if (kMeasureProcess) {
    // The 32 MiB on top of the budget leave room for what the ledger does not count, such as the
    // script engine's own heap.
    EXPECT_LT(StatusKiB("VmRSS") * 1024 - rssBefore, kBudget + 32 * HostMemory::kMiB);
  }

  // Dropped: the collector finds them and they go back, so a canvas every frame goes on.
  mono->entry().setProperty("keep", false);
  // Replacing the array removes the last script references to the twelve canvases. With keep
  // already false, Update no longer touches kept, so undefined is fine there.
  mono->entry().setProperty("kept", QJSValue());
  const int errorsBefore = int(errors.size());
  // The temporary stream is destroyed at the end of the statement, which flushes the write before
  // the next frames run.
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const std::int64_t rssDropped = StatusKiB("VmRSS") * 1024;
  LiveFrames(150);
  // The counter still includes the first 12. Of 150 frames at least 140 must get a canvas, which
  // is far more than fits at once, so memory has to be returned along the way. A few frames may
  // miss while the collector catches up.
  EXPECT_GE(Field(mono, "made").toInt(), 12 + 140);
  EXPECT_LE(Field(mono, "errors").property("length").toInt() - errorsBefore, 2);
  EXPECT_LE(HostMemory::TotalHeld() - heldBefore, kBudget);
  if (kMeasureProcess) {
    // Compares the peak and not the present size, so a short spike between two collections would
    // be noticed too.
    EXPECT_LT(StatusKiB("VmHWM") * 1024 - rssDropped, kBudget + 32 * HostMemory::kMiB);
  }

  // The end of the lesson gives back the rest.
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  // LiveFrames and not Frames, because the canvases are returned when their deferred deletions are
  // handled.
  LiveFrames(3);
  EXPECT_EQ(HostMemory::TotalHeld(), heldBefore);
}

// The steps run in the order of the object literal and fill the budget one by one. The canvas is
// stored on the lesson so the collector cannot return it before the second picture is tried.
TEST_F(BudgetTest, PicturesAndSoundsCountAndAreRefusedBeforeTheyAreLoaded) {
  QByteArray wav("RIFF");
  {
    // One second of 16-bit mono silence at 8 kHz.
    const quint32 data = 16000;
    // Copies the number's bytes as they lie in memory, which gives the little-endian order WAV
    // needs on a little-endian host.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // A 44-byte header followed by the samples: 8000 samples of 2 bytes are 16000 bytes, both the
    // data size and the byte rate for one second. The RIFF size counts what follows its own field
    // and the tag before it, so 36 + 16000 = 16036.
    wav += le32(36 + data) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) +
           "data" + le32(data) + QByteArray(int(data), '\0');
  }
  WritePackage("l00xx001", {{"l00xx001.dll", Lesson(R"(
    Init() {
      var self = this;
      var raw = GameObject.AddComponent(GameObject.Create("Big"), "RawImage");
      var source = GameObject.AddComponent(GameObject.Create("Voice"), "AudioSource");
      this.r = {
        sound: attempt(function () { com.vantrel.starter.Kit.PlaySound(source, "voice.wav"); }),
        first: attempt(function () { com.vantrel.starter.Kit.ShowPicture(raw, "big.png"); }),
        canvas: attempt(function () { self.canvas = new TextureDrawingAux(2048, 2048, 1); }),
        second: attempt(function () { com.vantrel.starter.Kit.ShowPicture(raw, "big.png"); }),
      };
    })")}, {"big.png", Png(Qt::blue, {2048, 2048})}, {"voice.wav", wav}});
  const std::int64_t heldBefore = HostMemory::TotalHeld();
  MainMono* mono = Launch(Config("l00xx001"));
  ASSERT_TRUE(mono && mono->hasEntry());
  // The sound's 16 kB, a 16 MiB picture and a 16 MiB canvas; a second picture would pass 48 MiB
  // while the first is still shown.
  ExpectFields(Field(mono, "r"), {
      {"sound", "ok"},
      {"first", "ok"},
      {"canvas", "ok"},
      {"second", "error: host memory budget of 48.0 MiB for this lesson is used up: the picture big.png needs 16.0 MiB"},
  });
  // 2048 x 2048 x 4 bytes are 16 MiB, so the picture and the canvas make up the 32. Three such
  // blocks would fill 48 MiB exactly, and an exact fit is granted; it is the sound's few kilobytes
  // that push the second picture over.
  EXPECT_GE(HostMemory::TotalHeld() - heldBefore, 32 * HostMemory::kMiB);
  engine_->scenes().UnloadSceneAsync(Starter::kSceneName);
  LiveFrames(3);
  // Equality and not a bound: picture, canvas and sound must all have left the ledger once the
  // lesson is unloaded.
  EXPECT_EQ(HostMemory::TotalHeld(), heldBefore);
}

}  // namespace
}  // namespace com::vantrel::starter::test
