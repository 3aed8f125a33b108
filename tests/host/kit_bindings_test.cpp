// The host's bindings as lesson code meets them when it goes wrong.
#include "host_fixture.h"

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

QByteArray Lesson(const char* body) {
  return QByteArray(R"(
    var com = globalThis.com || (globalThis.com = {});
    com.vantrel = com.vantrel || {};
    function attempt(f) { try { var v = f(); return v === undefined ? "ok" : String(v); } catch (e) { return "error: " + e.message; } }
    com.vantrel.l00xx001 = { Entry: class { )") + body + "} };";
}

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
  EXPECT_EQ(node->GetComponent<engine::Image>()->type(), engine::Image::Filled);
  EXPECT_EQ(node->GetComponent<engine::Text>()->alignment(), engine::Text::MiddleCenter);
}

}  // namespace
}  // namespace com::vantrel::starter::test
