/*
 * Every new text passes through Set, which filters it, stores it, shows it and then reports it, so
 * the stored text always fits the type and limit in force when it was set. Changing either of
 * those runs the held text through Set again. One static pointer holds the focused field, so
 * focusing a field ends the edit of the previous one, and Show derives the label and placeholder
 * state from that pointer.
 */
#include "engine/ui/input_field.h"

#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace engine {

int InputField::CharacterCount(const QString& s) {
  int n = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // A surrogate pair is one character: a letter and an emoji outside the basic plane take three
    // units but count as two. A lone surrogate counts as one.
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString InputField::Filter(const QString& raw) const {
  QString out;
  const QList<uint> cps = raw.toUcs4();
  bool newWord = true;
  for (uint cp : cps) {
    const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    const QChar c = ch.size() == 1 ? ch[0] : QChar();
    bool ok = true;
    switch (type_) {
      case Standard:
      case Autocorrected:
      case Password:
        ok = cp != '\n' && cp != '\r';
        break;
      case IntegerNumber:
        // The test is on what was accepted so far, not on the raw position: "a-5" gives "-5",
        // while "1-2" gives "12".
        ok = (cp >= '0' && cp <= '9') || (cp == '-' && out.isEmpty());
        break;
      case DecimalNumber:
        ok = (cp >= '0' && cp <= '9') || (cp == '-' && out.isEmpty()) || (cp == '.' && !out.contains(QLatin1Char('.')));
        break;
      case Pin:
        ok = cp >= '0' && cp <= '9';
        break;
      case Alphanumeric:
        ok = (cp < 128) && QChar(cp).isLetterOrNumber();
        break;
      case Name:
        // Letters of any script (Chinese names included), spaces between words, apostrophes.
        ok = QChar::isLetter(char32_t(cp)) || (cp == ' ' && !out.isEmpty() && !out.endsWith(QLatin1Char(' '))) ||
             (cp == '\'' && !out.isEmpty());
        break;
      case EmailAddress:
        ok = (cp < 128 && QChar(cp).isLetterOrNumber()) ||
             (cp < 128 && QByteArrayLiteral("!#$%&'*+-/=?^_`{|}~.@").contains(char(cp)) &&
              !(cp == '@' && out.contains(QLatin1Char('@'))));
        break;
    }
    if (!ok) continue;
    if (type_ == Name && !c.isNull()) {
      // Each word's first letter is raised, so "ann  lee" with two spaces becomes "Ann Lee".
      out += newWord ? c.toUpper() : c;
      newWord = c == QLatin1Char(' ');
    } else {
      out += ch;
      newWord = false;
    }
    // Only accepted characters use up the limit: a Pin with limit 3 turns "1a2b34" into "123".
    if (limit_ > 0 && CharacterCount(out) >= limit_) break;
  }
  return out;
}

void InputField::setText(const QString& t) { Set(t, true); }
void InputField::SetTextWithoutNotify(const QString& t) { Set(t, false); }

void InputField::Set(const QString& t, bool notify) {
  const QString v = Filter(t);
  // Compared after filtering, so typing a refused character fires no event.
  if (v == text_) return;
  text_ = v;
  Show();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::setCharacterLimit(int n) {
  limit_ = std::max(0, n);
  Set(text_, true);
}

void InputField::setContentType(ContentType t) {
  if (!AcceptEnum(t, "contentType")) return;
  type_ = t;
  Set(text_, true);
  // Needed even when the text stays the same, because masking depends on the type.
  Show();
}

void InputField::setTextComponent(Text* t) {
  textComponent_ = t;
  Show();
}

void InputField::setPlaceholder(Graphic* g) {
  placeholder_ = g;
  Show();
}

void InputField::Show() {
  if (textComponent_) {
    const bool hide = type_ == Password || type_ == Pin;
    textComponent_->setText(hide ? QString(CharacterCount(text_), QLatin1Char('*')) : text_);
    // While the overlay edits, it draws the text; the label would show through under it.
    textComponent_->setEnabled(!isFocused());
  }
  if (placeholder_) placeholder_->setEnabled(text_.isEmpty() && !isFocused());
}

void InputField::ActivateInputField() {
  if (isFocused() || !isActiveAndEnabled() || !IsInteractable() || readOnly) return;
  QPointer<InputField> old = focused_;
  // Focus moves before the old field's Show, which would otherwise still see itself focused and
  // keep its label hidden. Listeners of focusChanged get just the new field, with no null in
  // between.
  focused_ = this;
  if (old) {
    old->Show();
    old->onEndEdit.Invoke(old->text_);
  }
  Show();
  focusChanged.Invoke(this);
}

void InputField::DeactivateInputField() {
  if (!isFocused()) return;
  // Cleared first, so Show brings the label back and a callback that deactivates again returns at
  // the check above.
  focused_ = nullptr;
  Show();
  focusChanged.Invoke(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnEnable() {
  Selectable::OnEnable();
  Show();
}

void InputField::OnDisable() {
  // Disabling a field in mid-edit ends the edit, so onEndEdit still fires.
  DeactivateInputField();
  Selectable::OnDisable();
}

}  // namespace engine
