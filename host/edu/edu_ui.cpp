/*
 * Drives the edu screens' widgets: a long-press button, a drag reporter, and a recycling list with
 * its cells. The list's state centres on position_, a scroll offset counted in units of Step().
 * Dragging the content sets position_ from the content, while jumps and animations set it first
 * and move the content to match; both paths end in Refresh, which hands cells to the rows in view.
 * Changes of padding, spacing or records pass through Relayout, which resizes the content and
 * clamps position_ before that. Script callbacks are held in slots and run after their native
 * counterparts where both exist.
 */
#include "host/edu/edu_ui.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "host/dll_loader.h"
#include "host/lesson_sandbox.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace com::vantrel::starter::edu {

// Anything that is not callable, such as null or undefined, clears the slot. Otherwise cb_ is the
// part that gets called and kept_ is the part that Get hands back to script.
void ScriptSlot::Set(const QJSValue& fn, const char* what) {
  if (!fn.isCallable()) {
    cb_ = {};
    kept_.reset();
    return;
  }
  cb_ = Hotfix::ScriptCallback(fn, QString::fromLatin1(what));
  if (Hotfix::DllLoader::HasInstance()) kept_ = Hotfix::DllLoader::Instance().domain()->Keep(fn);
}

QJSValue ScriptSlot::Get() const { return kept_ ? kept_->value : QJSValue(QJSValue::NullValue); }

}  // namespace com::vantrel::starter::edu

namespace ExUI {

// Starts the clock for a long press; releasing the pointer or sliding off the button cancels it.
void OnButtonPressed::OnPointerDown(engine::PointerEventData&) {
  isDown = true;
  lastIsDownTime = engine::Time::time();
}

void OnButtonPressed::OnPointerUp(engine::PointerEventData&) { isDown = false; }
void OnButtonPressed::OnPointerExit(engine::PointerEventData&) { isDown = false; }

void OnButtonPressed::Update() {
  if (!isDown || engine::Time::time() - lastIsDownTime <= delay) return;
  platform::Log::Debug(QStringLiteral("长按"));
  if (onLongPress) onLongPress();
  if (longPress_.callable()) longPress_();
  lastIsDownTime = engine::Time::time();
  isDown = false;
}

}  // namespace ExUI

namespace com::vantrel::starter::edu {

namespace {
// Null while no loader exists; the callers then do nothing.
platform::Script* DllLoader_Script() {
  return Hotfix::DllLoader::HasInstance() ? &Hotfix::DllLoader::Instance().appdomain() : nullptr;
}
// A scene object as script sees it: the engine keeps owning it.
QJSValue AsScript(platform::Script& s, QObject* o) {
  // A QPointer whose node has been destroyed arrives here as null and reaches script as null.
  if (!o) return QJSValue(QJSValue::NullValue);
  // Has to be set before wrapping, or a parentless object could be collected along with its
  // wrapper.
  QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
  return s.engine().newQObject(o);
}
}  // namespace

// ---- OnScrollAction ---------------------------------------------------------------------------------

void OnScrollAction::OnBeginDrag(engine::PointerEventData&) { platform::Log::Error(QStringLiteral("Start Drag")); }

void OnScrollAction::OnDrag(engine::PointerEventData& e) {
  platform::Log::Error(QStringLiteral("On Drag"));
  // Only the horizontal part is reported. It is copied out, so the argument builder holds no
  // reference to the event.
  const float dx = e.delta.x;
  if (onDragDeltaNative) onDragDeltaNative(dx);
  if (dragDelta_.callable()) dragDelta_([dx](platform::Script&) { return QJSValueList{QJSValue(double(dx))}; });
}

void OnScrollAction::OnEndDrag(engine::PointerEventData&) { platform::Log::Error(QStringLiteral("End Drag")); }

// ---- Cells ------------------------------------------------------------------------------------------

float ClassItemCell::Height(const QString& subject, int index) {
  // For "En" every third row sits low: rows 0 and 1 give -30, row 2 gives -130, then the pattern
  // repeats from row 3.
  if (subject == QLatin1String("En")) return (index + 1) % 3 == 0 ? -130.f : -30.f;
  // Other subjects zigzag: even rows give -36, odd rows give 16.
  return index % 2 == 0 ? -36.f : 16.f;
}

// recordIndex is the number stored in the record, not the row in the list. The node is held
// weakly, so script gets null if it is gone when the arguments are built.
void ClassItemCell::UpdateContent(int recordIndex) {
  if (onContent) onContent(recordIndex);
  QPointer<engine::Node> self(node());
  if (content_.callable()) content_([recordIndex, self](platform::Script& s) { return QJSValueList{QJSValue(recordIndex), AsScript(s, self)}; });
}

// Ignores both arguments and replaces only y, leaving the x that the list has just set. The
// subject is read again on each call, so a changed preference shows at the next refresh.
void ClassItemCell::UpdatePosition(float, float) {
  const QString subject = platform::Prefs::Instance().GetString(QString::fromLatin1(kLessonKey), QStringLiteral("Sx"));
  const engine::Vec3 p = node()->localPosition();
  node()->setLocalPosition({p.x, Height(subject, index()), p.z});
}

void PageCell::AddDynamicTrans(QObject* tf) {
  if (auto* s = DllLoader_Script()) {
    s->Guard([&] { DynamicShowItemList.emplace_back(Hotfix::NeedReach<engine::Node>(tf)); });
  }
}

// Appends to what is already there. The length is checked before the loop, so an oversized array
// adds nothing.
void PageCell::AddDynamicTransList(const QJSValue& list) {
  if (auto* s = DllLoader_Script()) {
    s->Guard([&] {
      if (!list.isArray()) throw std::invalid_argument("AddDynamicTransList takes an array");
      const int n = list.property(QStringLiteral("length")).toInt();
      if (n < 0 || n > EduScrollView::kMaxItems) throw std::invalid_argument("too many transforms");
      for (int i = 0; i < n; ++i) DynamicShowItemList.emplace_back(Hotfix::NeedReach<engine::Node>(list.property(quint32(i)).toQObject()));
    });
  }
}

// Switches items on or off by their distance from the middle of the view. The band reaches 0.75 of
// the view's size to either side, so items appear somewhat before they scroll in. With viewsize
// 1000 and scrollsize 3000, k is 0.25 and the band runs from 0.25 to 0.75: an item at x 600 is on
// when normalize is 0.2 (0.4) and off when it is 0 (0.2).
void PageCell::ViewPortCheck(double scrollsize, double viewsize, double normalize) {
  if (!listsReady) return;
  const double k = viewsize * 0.5 * 1.5 / scrollsize;
  activeTransformList.clear();
  disableTransformList.clear();
  // Only items whose state changes are collected, so a check that changes nothing makes no
  // callback. An item listed twice is reported once, since its second entry already finds the new
  // state.
  for (const auto& t : DynamicShowItemList) {
    if (!t) continue;
    const double v = double(float(t->localPosition().x / scrollsize + normalize));
    if (v >= 0.5 - k && v <= 0.5 + k) {
      if (!t->activeSelf()) {
        t->SetActive(true);
        activeTransformList.push_back(t);
      }
    } else if (t->activeSelf()) {
      t->SetActive(false);
      disableTransformList.push_back(t);
    }
  }
  auto call = [this](const std::vector<QPointer<engine::Node>>& list, bool on) {
    if (list.empty()) return;
    if (onActive) onActive(list, on);
    if (!active_.callable()) return;
    // The list is captured by copy, because the member it comes from is cleared by the next check.
    active_([list, on](platform::Script& s) {
      QJSValue array = s.engine().newArray(quint32(list.size()));
      quint32 i = 0;
      for (const auto& n : list) array.setProperty(i++, AsScript(s, n.data()));
      return QJSValueList{array, QJSValue(on)};
    });
  };
  call(activeTransformList, true);
  call(disableTransformList, false);
}

void PageCell::UpdateContent(int recordIndex) {
  QPointer<engine::Node> self(node());
  if (content_.callable()) content_([recordIndex, self](platform::Script& s) { return QJSValueList{QJSValue(recordIndex), AsScript(s, self)}; });
}

// Passes on the position relative to the view, whereas MiniCell passes on the local coordinate.
void PageCell::UpdatePosition(float normalized, float) {
  if (viewPort_.callable()) {
    QPointer<engine::Node> self(node());
    viewPort_([normalized, self](platform::Script& s) { return QJSValueList{QJSValue(double(normalized)), AsScript(s, self)}; });
  }
}

// Entries whose node has been destroyed come back as null pointers, so the size still matches the
// stored list.
QList<engine::Node*> PageCell::dynamicShowItems() const {
  QList<engine::Node*> out;
  for (const auto& n : DynamicShowItemList) out << n.data();
  return out;
}

// Replaces the whole list, unlike the AddDynamicTrans methods, which append.
void PageCell::setDynamicShowItems(const QList<engine::Node*>& list) {
  DynamicShowItemList.clear();
  for (engine::Node* n : list) DynamicShowItemList.emplace_back(n);
}

void MiniCell::UpdateContent(int recordIndex) {
  QPointer<engine::Node> self(node());
  if (content_.callable()) content_([recordIndex, self](platform::Script& s) { return QJSValueList{QJSValue(recordIndex), AsScript(s, self)}; });
}

void MiniCell::UpdatePosition(float, float local) {
  QPointer<engine::Node> self(node());
  if (update_.callable()) update_([local, self](platform::Script& s) { return QJSValueList{QJSValue(double(local)), AsScript(s, self)}; });
}

// ---- The recycling list -----------------------------------------------------------------------------

namespace {
// Maps script's easing numbers; an unknown one, such as 9, falls back to OutCubic.
QEasingCurve::Type Ease(int easing) {
  switch (easing) {
    case 0: return QEasingCurve::Linear;
    case 1: return QEasingCurve::InQuad;
    case 2: return QEasingCurve::OutQuad;
    case 3: return QEasingCurve::InOutQuad;
    case 4: return QEasingCurve::InCubic;
    case 5: return QEasingCurve::OutCubic;
    case 6: return QEasingCurve::InOutCubic;
    default: return QEasingCurve::OutCubic;
  }
}
// Has to stay equal to the OutCubic case in Ease.
constexpr int kOutCubic = 5;
}  // namespace

// Before Start there is no scroll_, so this resizes no content yet; Start runs Relayout again.
void EduScrollView::setPaddingTop(float v) {
  paddingTop_ = v;
  Relayout();
}
void EduScrollView::setPaddingBottom(float v) {
  paddingBottom_ = v;
  Relayout();
}
void EduScrollView::setSpacing(float v) {
  spacing_ = v;
  Relayout();
}

// A scroll area that allows both directions counts as vertical.
bool EduScrollView::Horizontal() const { return scroll_ && scroll_->horizontal && !scroll_->vertical; }

float EduScrollView::ViewLength() const {
  engine::Node* view = scroll_ ? scroll_->viewport() : node();
  if (!view) return 0;
  return Horizontal() ? view->size().x : view->size().y;
}

// The furthest scroll, in steps. Step() includes a gap after the last record, so one spacing is
// taken off. Ten records with Step() 110, spacing 10, no padding and a view of 500 make a length
// of 1090, an excess of 590 and a result of about 5.36. Content shorter than the view gives 0.
double EduScrollView::MaxPosition() const {
  const double length = paddingTop_ + paddingBottom_ + records_.size() * Step() - (records_.empty() ? 0 : spacing_);
  const double over = std::max(0.0, length - ViewLength());
  return Step() > 0 ? over / Step() : 0;
}

void EduScrollView::Start() {
  scroll_ = node()->GetComponent<engine::ScrollRect>();
  // The template is a scene node itself, so it is hidden; Refresh switches its copies on.
  if (prefab_ && prefab_->activeSelf()) prefab_->SetActive(false);
  if (scroll_) {
    QPointer<EduScrollView> self(this);
    scrollListener_ = scroll_->onValueChanged.AddListener([self](engine::Vec2) {
      // applying_ filters out the changes that ApplyPosition causes itself, which would otherwise
      // feed back into position_.
      if (!self || self->applying_ || !self->scroll_ || !self->scroll_->content() || self->Step() <= 0) return;
      engine::Node* content = self->scroll_->content();
      // Content moves left (negative x) or up (positive y) as the list advances, so the sign is
      // turned to make offset grow in both cases.
      const double offset = self->Horizontal() ? -content->anchoredPosition().x : content->anchoredPosition().y;
      self->position_ = offset / self->Step();
      self->Refresh();
    });
  }
  Relayout();
}

void EduScrollView::OnDestroy() {
  if (scroll_ && scrollListener_) scroll_->onValueChanged.RemoveListener(scrollListener_);
}

// Keeps one integer per record, the field named by recordField(); a record without it counts as 0.
// The numbers are gathered in a local vector, so rejected input leaves the old records in place.
void EduScrollView::UpdateData(const QJSValue& items) {
  auto domain = Hotfix::DllLoader::HasInstance() ? Hotfix::DllLoader::Instance().domain() : nullptr;
  if (!domain) return;
  domain->Guard([&] {
    if (!items.isArray()) throw std::invalid_argument("UpdateData takes an array of records");
    const int n = items.property(QStringLiteral("length")).toInt();
    if (n < 0 || n > kMaxItems) throw std::invalid_argument("too many records");
    std::vector<int> indexes;
    indexes.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) indexes.push_back(items.property(quint32(i)).property(QString::fromLatin1(recordField())).toInt());
    UpdateIndexes(std::move(indexes));
  });
}

// Marking the cells as free makes Refresh fill them again, even for rows that stay on screen but
// now show another record.
void EduScrollView::UpdateIndexes(std::vector<int> indexes) {
  records_ = std::move(indexes);
  for (auto& c : cells_)
    if (c) c->index_ = -1;
  Relayout();
}

void EduScrollView::OnCellClicked(const QJSValue& callback) { clicked_.Set(callback, "ScrollView.OnCellClicked"); }

void EduScrollView::CellClicked(int index) {
  if (onCellClicked) onCellClicked(index);
  if (clicked_.callable()) clicked_([index](platform::Script&) { return QJSValueList{QJSValue(index)}; });
}

double EduScrollView::GetAlignment(int alignment) {
  switch (alignment) {
    case Upper: return 0;
    case Lower: return 1;
    default: return 0.5;
  }
}

// Frees the cells for the same reason, so that UpdateContent runs again and can show the new
// selection. Selecting the current index again does nothing.
void EduScrollView::UpdateSelection(int index) {
  if (selectedIndex_ == index) return;
  selectedIndex_ = index;
  for (auto& c : cells_)
    if (c) c->index_ = -1;
  Refresh();
}

// A null, foreign or unreachable object clears the template: cells already made go on being
// reused, but no new ones are created.
void EduScrollView::SetCellObject(QObject* obj) {
  auto* n = qobject_cast<engine::Node*>(obj);
  prefab_ = n && Hotfix::LessonReaches(n) ? n : nullptr;
}

// Leaves the selection alone and ignores the last argument; the easing is fixed.
void EduScrollView::CusScrollTo(double p, double duration, int) { ScrollToPosition(p, duration, kOutCubic, {}); }

// Selects the row and scrolls until it sits at align within the view: 0 at the start, 1 at the
// end. With no padding, Step() 110, cellSize 100, a view of 500 and align 0.5, row 5 starts at
// 550, the offset is 550 - 200 = 350, and the target is about 3.18 steps.
void EduScrollView::CusScrollToX(int index, double duration, int easing, double align, const QJSValue& complete) {
  UpdateSelection(index);
  const double start = paddingTop_ + double(index) * Step();
  const double offset = start - std::clamp(align, 0.0, 1.0) * (ViewLength() - cellSize);
  std::function<void()> done;
  if (complete.isCallable()) {
    // The slot is shared because std::function needs a copyable callable, and it has to last until
    // the motion ends.
    auto slot = std::make_shared<ScriptSlot>();
    slot->Set(complete, "ScrollView.CusScrollToX");
    done = [slot] { (*slot)(); };
  }
  ScrollToPosition(Step() > 0 ? offset / Step() : 0, duration, easing, std::move(done));
}

void EduScrollView::ScrollTo(int index, double duration, int easing, int alignment) {
  CusScrollToX(index, duration, easing, GetAlignment(alignment), {});
}

// A zero duration moves the list before the call returns.
void EduScrollView::JumpTo(int index, int alignment) { CusScrollToX(index, 0, 0, GetAlignment(alignment), {}); }

void EduScrollView::ScrollToPosition(double target, double duration, int easing, std::function<void()> complete) {
  // clamp would let a NaN through, so it is replaced first.
  if (!std::isfinite(target)) target = 0;
  target = std::clamp(target, 0.0, MaxPosition());
  // Written as a negation so that NaN also takes the immediate path. A motion under way is dropped
  // here without its completion being called.
  if (!(duration > 0) || !std::isfinite(duration)) {
    motion_ = {};
    position_ = target;
    ApplyPosition();
    if (complete) complete();
    return;
  }
  // Replaces a motion in progress, whose completion is then not called. Durations are capped at 60
  // seconds.
  motion_ = {true, position_, target, 0, std::min(duration, 60.0), easing, std::move(complete)};
}

void EduScrollView::LateUpdate() {
  if (!motion_.on) return;
  motion_.elapsed += engine::Time::deltaTime();
  const double t = std::min(1.0, motion_.elapsed / motion_.duration);
  // Computed from the motion's own end points, so a drag during the motion is overwritten on the
  // next frame.
  position_ = motion_.from + (motion_.to - motion_.from) * QEasingCurve(Ease(motion_.easing)).valueForProgress(t);
  ApplyPosition();
  if (t >= 1) {
    // The completion is moved out and the motion reset before the call, so that a completion which
    // starts another scroll does not have it wiped.
    auto done = std::move(motion_.complete);
    motion_ = {};
    if (done) done();
  }
}

void EduScrollView::ApplyPosition() {
  if (scroll_ && scroll_->content()) {
    applying_ = true;
    engine::Node* content = scroll_->content();
    const float offset = float(position_ * Step());
    const engine::Vec2 p = content->anchoredPosition();
    content->setAnchoredPosition(Horizontal() ? engine::Vec2{-offset, p.y} : engine::Vec2{p.x, offset});
    // Stops leftover inertia from carrying the content away from the position just set.
    scroll_->StopMovement();
    applying_ = false;
  }
  // Called directly, because the scroll listener ignores changes made while applying_ is set.
  Refresh();
}

// Pins the content to the start edge, left or top, so that an anchored position of 0 means the
// beginning of the list.
void EduScrollView::Relayout() {
  if (scroll_ && scroll_->content()) {
    engine::Node* content = scroll_->content();
    const float length = paddingTop_ + paddingBottom_ + float(records_.size()) * Step() - (records_.empty() ? 0 : spacing_);
    if (Horizontal()) {
      content->setAnchors({0, 0}, {0, 1});
      content->setPivot({0, 0.5f});
      content->SetSizeWithCurrentAnchors(0, length);
    } else {
      content->setAnchors({0, 1}, {1, 1});
      content->setPivot({0.5f, 1});
      content->SetSizeWithCurrentAnchors(1, length);
    }
  }
  // Records may have shrunk: at 5.36 steps, a cut to three records of Step() 110 in a view of 500
  // brings the position back to 0.
  position_ = std::clamp(position_, 0.0, MaxPosition());
  ApplyPosition();
}

std::vector<EduCell*> EduScrollView::VisibleCells() const {
  std::vector<EduCell*> out;
  for (const auto& c : cells_)
    if (c && c->index_ >= 0 && c->node()->activeSelf()) out.push_back(c);
  // Recycling leaves cells_ in no particular row order.
  std::sort(out.begin(), out.end(), [](EduCell* a, EduCell* b) { return a->index_ < b->index_; });
  return out;
}

// Matches pooled cells to the rows in view. A row that already has a cell keeps it and is only
// repositioned; a new row takes a free cell, or a copy of the template if none is free, and has
// its content filled. An index_ of -1 marks a free cell.
void EduScrollView::Refresh() {
  ++refreshes_;
  auto* e = engine::Engine::Instance();
  engine::Node* parent = scroll_ && scroll_->content() ? scroll_->content() : node();
  const float view = ViewLength();
  const double offset = position_ * Step();
  // This empty range frees and hides all cells when there are no records or no usable step.
  int first = 0, last = -1;
  if (!records_.empty() && Step() > 0) {
    // Rows partly in view are included. An offset of 350 with Step() 110, a view of 500 and no
    // padding gives rows 3 to 8, cut to the last record and to kMaxCells rows.
    first = std::max(0, int(std::floor((offset - paddingTop_) / Step())));
    last = std::min(int(records_.size()) - 1, int(std::ceil((offset + view - paddingTop_) / Step())));
    last = std::min(last, first + kMaxCells - 1);
  }
  // Cells that left the view are free for the ones that came into it.
  std::erase_if(cells_, [](const QPointer<EduCell>& c) { return !c; });
  for (auto& c : cells_)
    if (c->index_ < first || c->index_ > last) c->index_ = -1;
  for (int i = first; i <= last; ++i) {
    EduCell* cell = nullptr;
    bool fresh = false;
    for (auto& c : cells_)
      if (c->index_ == i) cell = c;
    if (!cell) {
      for (auto& c : cells_) {
        if (c->index_ == -1) {
          cell = c;
          break;
        }
      }
      if (!cell && prefab_ && e) {
        engine::Node* made = e->Instantiate(prefab_, parent);
        cell = made->GetComponent<EduCell>();
        if (!cell) {
          platform::Log::Error(QStringLiteral("the cell template holds no cell component"));
          e->Destroy(made);
          return;
        }
        cells_.emplace_back(cell);
      }
      // Without a free cell or a template the remaining rows cannot be shown either.
      if (!cell) return;
      fresh = true;
    }
    if (!cell->node()->activeSelf()) cell->node()->SetActive(true);
    if (fresh) {
      // Set before the cell's methods run, since ClassItemCell picks its height by index().
      cell->index_ = i;
      cell->UpdateContent(records_[std::size_t(i)]);
    }
    engine::Node* n = cell->node();
    // The row's centre, measured from the start of the content: row 3 with Step() 110 and cellSize
    // 100 gives 380.
    const float centre = paddingTop_ + float(i) * Step() + cellSize / 2;
    if (Horizontal()) {
      n->setAnchors({0, 0.5f}, {0, 0.5f});
      n->setAnchoredPosition({centre, n->anchoredPosition().y});
    } else {
      n->setAnchors({0.5f, 1}, {0.5f, 1});
      // Negative, because y points up while rows run down from the top.
      n->setAnchoredPosition({n->anchoredPosition().x, -centre});
    }
    // 0 is the start edge of the view and 1 its end: centre 380 at offset 350 in a view of 500
    // gives 0.06. Partly visible rows can fall outside that range.
    const float normalized = view > 0 ? float((centre - offset) / view) : 0.f;
    cell->UpdatePosition(normalized, Horizontal() ? n->localPosition().x : n->localPosition().y);
  }
  // Hiding comes last, so a cell passed from one row to another is not switched off and on again.
  for (auto& c : cells_)
    if (c && c->index_ == -1 && c->node()->activeSelf()) c->node()->SetActive(false);
}

void RegisterEduUiComponents() {
  // Registered under its dotted name by hand; the check keeps a second call from registering it
  // twice.
  if (!engine::ComponentRegistry::Contains(&ExUI::OnButtonPressed::staticMetaObject))
    engine::ComponentRegistry::Register<ExUI::OnButtonPressed>(QStringLiteral("ExUI.OnButtonPressed"));
  engine::ComponentRegistry::Ensure<OnScrollAction>();
  engine::ComponentRegistry::Ensure<ClassItemCell>();
  engine::ComponentRegistry::Ensure<PageCell>();
  engine::ComponentRegistry::Ensure<MiniCell>();
  engine::ComponentRegistry::Ensure<ClassItemScrollView>();
  engine::ComponentRegistry::Ensure<PageScrollView>();
}

}  // namespace com::vantrel::starter::edu
