/*
 * Runs a gate that asks for the sum of two small numbers and reports the outcome through
 * OnCallbackAction. Show opens the panel and draws a sum, each digit button feeds OnNumClick, and
 * a right answer or the close button leads to Hide, which reports once the panel has shrunk. The
 * flags `open_` and `closing_` decide whether input counts.
 */
#include "parent/parent_window.h"

#include <QRandomGenerator>

#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/log.h"
#include "shell/sound_manager.h"

namespace com::vantrel::pelmora {

namespace {

std::uint32_t NextRandom() {
  // A set RandomSource replaces the global generator. Its values must vary, because Draw repeats
  // until one fits.
  if (ParentWindow::RandomSource) return ParentWindow::RandomSource();
  return QRandomGenerator::global()->generate();
}

void Kill(engine::TweenPtr& t) {
  if (t) t->Kill();
  t.reset();
}

}  // namespace

// Gives a number from 1 to 5 that differs from `other`: a random 12 becomes 0 and is drawn again,
// an 8 gives 2. Passing 0 excludes nothing more.
int ParentWindow::Draw(int other) {
  int n = 0;
  while (n == 0 || n == other) n = int(NextRandom() % 6);
  return n;
}

QString ParentWindow::SubjectOf(int a, int b) {
  return QString::fromUtf8(kSubjectFormat).replace(QLatin1String("{0}"), QString::number(a)).replace(QLatin1String("{1}"), QString::number(b));
}

void ParentWindow::ShowOn(engine::Node* panel, std::function<void(bool)> done) {
  ParentWindow* gate = panel ? panel->GetComponent<ParentWindow>() : nullptr;
  if (!gate) {
    // `done` is not called on this path, so a caller gets no answer from a screen without a gate.
    platform::Log::Warning(QStringLiteral("ParentWindow: this screen has no parental gate"));
    return;
  }
  gate->Show();
  // Replaces the handler of the previous showing.
  gate->OnCallbackAction = std::move(done);
}

void ParentWindow::Awake() {
  FindWidgets();
  UpdateSubject();
}

void ParentWindow::FindWidgets() {
  engine::Node* root = node();
  _background = GetComponent<engine::Image>();
  _contentWindow = root->Find(u"ContentWindow");
  if (!_contentWindow) {
    platform::Log::Warning(QStringLiteral("ParentWindow: the panel has no ContentWindow"));
    return;
  }
  auto text = [this](const char16_t* path) -> engine::Text* {
    engine::Node* n = _contentWindow->Find(QStringView(path));
    return n ? n->GetComponent<engine::Text>() : nullptr;
  };
  _subject = text(u"Input/Subject");
  _result = text(u"Input/Result");
  QPointer<ParentWindow> self(this);
  const struct {
    const char16_t* line;
    int first;
  } lines[] = {{u"Line1", 0}, {u"Line2", 5}};
  // Line1 holds Num0 to Num4 and Line2 holds Num5 to Num9; a button under the wrong line gets no
  // handler.
  for (const auto& line : lines) {
    engine::Node* holder = _contentWindow->Find(QStringView(line.line));
    if (!holder) continue;
    for (engine::Button* button : holder->GetComponentsInChildren<engine::Button>(true)) {
      for (int d = line.first; d < line.first + 5; ++d) {
        if (button->node()->name() != QStringLiteral("Num%1").arg(d)) continue;
        if (auto* face = button->GetComponent<engine::Image>(); face && d < Nums.size() && !Nums[d].isEmpty()) {
          face->setSprite(Nums[d]);
          face->SetNativeSize();
        }
        button->onClick.AddListener([self, d] {
          if (self) self->OnNumClick(d);
        });
      }
    }
  }
  if (engine::Node* close = _contentWindow->Find(u"CloseButton"))
    if (auto* button = close->GetComponent<engine::Button>())
      button->onClick.AddListener([self] {
        if (!self || !self->open_ || self->closing_) return;
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayButton();
        self->Hide(false);
      });
}

QString ParentWindow::subjectText() const { return _subject ? _subject->text() : QString(); }
QString ParentWindow::resultText() const { return _result ? _result->text() : QString(); }

void ParentWindow::SetResult(const QString& text) {
  if (_result) _result->setText(text);
}

void ParentWindow::UpdateSubject() {
  SetResult(QString());
  const int a = Draw(0);
  const int b = Draw(a);
  // Two different numbers from 1 to 5 give a sum from 3 to 9, so one digit is enough.
  _resultSum = a + b;
  if (_subject) _subject->setText(SubjectOf(a, b));
}

void ParentWindow::Show() {
  node()->SetActive(true);
  // Animations from an earlier Show or Hide are stopped first, or they would pull the same nodes
  // the other way.
  Kill(fade_);
  Kill(scale_);
  open_ = true;
  closing_ = false;
  if (_background) {
    engine::Color c = _background->color();
    c.a = 0;
    _background->setColor(c);
    fade_ = engine::DOFade(_background, kBackgroundAlpha, kDuration);
  }
  if (_contentWindow) {
    _contentWindow->setLocalScale({0, 0, 1});
    QPointer<ParentWindow> self(this);
    scale_ = engine::DOScale(_contentWindow, 1.f, kDuration)->OnComplete([self] {
      if (self && !self->closing_) self->UpdateSubject();
    });
  }
}

void ParentWindow::Hide(bool isRight) {
  // A second call while closing is ignored, so one closing reports once.
  if (closing_) return;
  closing_ = true;
  Kill(fade_);
  Kill(scale_);
  if (_background) fade_ = engine::DOFade(_background, 0.f, kDuration);
  QPointer<ParentWindow> self(this);
  auto finish = [self, isRight] {
    if (!self) return;
    self->SetResult(QString());
    self->node()->SetActive(false);
    // The flags are reset before the handler runs, or a gate shown again from it would be marked
    // closed. The handler is copied because ShowOn would replace the one being run.
    self->open_ = false;
    self->closing_ = false;
    if (self->OnCallbackAction) {
      // The caller may show the gate again from its handler.
      const auto callback = self->OnCallbackAction;
      callback(isRight);
    }
  };
  if (_contentWindow) scale_ = engine::DOScale(_contentWindow, 0.f, kDuration)->OnComplete(finish);
  else finish();
}

void ParentWindow::OnNumClick(int num) {
  if (!open_ || closing_ || num < 0 || num > 9) return;
  const QString typed = resultText() + QString::number(num);
  SetResult(typed);
  const QString answer = QString::number(_resultSum);
  // Judged only when as many digits are typed as the sum has: for 7, the first digit decides.
  if (typed.size() < answer.size()) return;
  if (typed == answer) {
    Hide(true);
    return;
  }
  // A wrong answer reports false but leaves the gate open with a new sum, so the handler can be
  // called several times in one showing.
  if (OnCallbackAction) {
    const auto callback = OnCallbackAction;
    callback(false);
  }
  UpdateSubject();
}

}  // namespace com::vantrel::pelmora
