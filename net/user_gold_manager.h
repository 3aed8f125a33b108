#pragma once
// The coin counter of a screen: each time its object is enabled it shows the signed-in user's
// last known coin total at once, then asks the server (on the shell's request host, so the
// request outlives a screen change) and shows the total that comes back. An answer that arrives
// after the counter is gone is dropped.
#include <QPointer>

#include "engine/core/component.h"
#include "engine/ui/text.h"

namespace net {

class UserGoldManager : public engine::Component {
  Q_OBJECT
  Q_PROPERTY(engine::Text* coinText READ coinText WRITE setCoinText)

 public:
  engine::Text* coinText() const { return coinText_; }
  void setCoinText(engine::Text* text) { coinText_ = text; }

 protected:
  void OnEnable() override;

 private:
  void Show(int total);

  QPointer<engine::Text> coinText_;
};

}  // namespace net
