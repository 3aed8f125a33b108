/*
 * Lays one Qt Quick TextInput over whichever input field has the focus on this view's display. A
 * focus change starts or ends an edit; while it lasts, Place is called per frame to keep the
 * editor on the field, and typed text goes to the field and comes back if the field altered it.
 * Accepting the text or losing the focus only deactivates the field, and the editor is hidden when
 * the resulting focus change arrives. The editing_ pointer marks an edit in progress and guards
 * the callbacks.
 */
#include "engine/render/text_editor_overlay.h"

#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <cmath>

#include "engine/core/node.h"
#include "engine/render/scene_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace engine {

TextEditorOverlay::TextEditorOverlay(SceneView& view) : view_(view) {
  focusListener_ = InputField::focusChanged.AddListener([this](InputField* f) { OnFocusChanged(f); });
}

// The listener goes first, so no field focus change reaches this object while the editor is
// deleted. The editor must also go before the QML engine that made it, which is destroyed with the
// members.
TextEditorOverlay::~TextEditorOverlay() {
  InputField::focusChanged.RemoveListener(focusListener_);
  delete editor_;
}

QQuickItem* TextEditorOverlay::editor() const { return editing_ ? editor_.data() : nullptr; }
bool TextEditorOverlay::editing() const { return bool(editing_); }

void TextEditorOverlay::OnFocusChanged(InputField* field) {
  // Only the view that shows the field edits it.
  if (field) {
    Canvas* canvas = Canvas::RootOf(field->node());
    if (!canvas || canvas->targetDisplay() != view_.display()) field = nullptr;
  }
  // A view that was not editing must stop here, or it would grab the active focus below each time
  // a field on another display is focused.
  if (!field && !editing_) return;
  // Set before the editor is hidden: hiding it drops its focus, and the handler below must then
  // find no field to deactivate.
  editing_ = field;
  if (!field) {
    if (editor_) {
      editor_->setVisible(false);
      editor_->setFocus(false);
    }
    view_.forceActiveFocus(Qt::OtherFocusReason);
    return;
  }
  // Built on the first edit and reused for later ones. If creation fails, editing_ stays set
  // without an editor, which the other methods check for.
  if (!editor_) {
    if (!qml_) qml_ = std::make_unique<QQmlEngine>();
    QQmlComponent component(qml_.get());
    component.setData("import QtQuick\nTextInput { clip: true; selectByMouse: true }", QUrl());
    editor_ = qobject_cast<QQuickItem*>(component.create());
    if (!editor_) return;
    editor_->setParentItem(&view_);
    // String-based connections are used because the C++ class behind TextInput is not public.
    connect(editor_, SIGNAL(textEdited()), this, SLOT(OnEdited()));
    connect(editor_, SIGNAL(accepted()), this, SLOT(OnDone()));
    connect(editor_, &QQuickItem::activeFocusChanged, this, [this](bool has) {
      if (!has && editing_) editing_->DeactivateInputField();
    });
  }
  const bool secret = field->contentType() == InputField::Password || field->contentType() == InputField::Pin;
  editor_->setProperty("echoMode", secret ? 2 : 0);  // TextInput.Password : TextInput.Normal
  // A limit of 0 or less means unlimited here, as a maximum of 0 would block typing. It is set
  // before the text, which the previous field's shorter limit could otherwise cut.
  editor_->setProperty("maximumLength", field->characterLimit() > 0 ? field->characterLimit() : 32767);
  Qt::InputMethodHints hints = Qt::ImhNone;
  switch (field->contentType()) {
    case InputField::IntegerNumber: hints = Qt::ImhFormattedNumbersOnly; break;
    case InputField::DecimalNumber: hints = Qt::ImhFormattedNumbersOnly; break;
    case InputField::Pin: hints = Qt::ImhDigitsOnly | Qt::ImhSensitiveData; break;
    case InputField::Password: hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText; break;
    case InputField::EmailAddress: hints = Qt::ImhEmailCharactersOnly; break;
    default: break;
  }
  editor_->setProperty("inputMethodHints", int(hints));
  editor_->setProperty("text", field->text());
  Place();
  editor_->setVisible(true);
  editor_->forceActiveFocus(Qt::MouseFocusReason);
}

void TextEditorOverlay::Place() {
  if (!editor_ || !editing_) return;
  Text* label = editing_->textComponent();
  Node* n = label ? label->node() : editing_->node();
  if (!n) return;
  const Rect r = n->rect();
  const Affine2& m = n->localToWorld();
  // Two opposite corners are mapped, and normalizing keeps the width and height positive if the
  // transform mirrors the field.
  const QPointF a = view_.FromScreen(m.Map({r.x, r.yMax()}));
  const QPointF b = view_.FromScreen(m.Map({r.xMax(), r.y}));
  const QRectF box = QRectF(a, b).normalized();
  editor_->setPosition(box.topLeft());
  editor_->setSize(box.size());
  // The square root of the area scale gives one factor for the font: at scale 2 by 2 the
  // determinant is 4, so size 14 becomes 28 pixels. The minimum of 1 is there because QFont
  // rejects a pixel size of 0.
  const float scale = std::sqrt(std::abs(m.Determinant()));
  QFont font(Text::DefaultFontFamily());
  font.setPixelSize(std::max(1, int(std::lround((label ? label->fontSize() : 14) * scale))));
  editor_->setProperty("font", font);
  if (label) {
    const Color c = label->color();
    editor_->setProperty("color", QColor::fromRgbF(c.r, c.g, c.b, c.a));
    // The remainder picks the column: an alignment value of 4 gives 1, the centre.
    const int col = int(label->alignment()) % 3;
    editor_->setProperty("horizontalAlignment", col == 0 ? Qt::AlignLeft : col == 1 ? Qt::AlignHCenter : Qt::AlignRight);
  }
  editor_->setProperty("verticalAlignment", int(Qt::AlignVCenter));
}

void TextEditorOverlay::OnEdited() {
  if (!editor_ || !editing_) return;
  const QString typed = editor_->property("text").toString();
  editing_->setText(typed);
  // The field's filter has the last word: a refused character disappears from the input too.
  if (editing_ && editing_->text() != typed) editor_->setProperty("text", editing_->text());
}

void TextEditorOverlay::OnDone() {
  if (editing_) editing_->DeactivateInputField();
}

}  // namespace engine
