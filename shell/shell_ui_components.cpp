/*
 * Registers the shell's visible parts, from the persistent overlay object to dialogs, page views
 * and bars, as the user-interface half of RegisterShellComponents(). No call here uses the result
 * of another.
 */
#include "shell/shell_ui_components.h"

#include "engine/core/component_registry.h"
#include "shell/base_dialog.h"
#include "shell/bg_to_follow.h"
#include "shell/loading_controller.h"
#include "shell/my_scroll_bar.h"
#include "shell/page_view.h"
#include "shell/page_view2.h"
#include "shell/progress_bar.h"
#include "shell/progress_bar2.h"
#include "shell/public.h"
#include "shell/system_tip.h"

namespace com::vantrel::pelmora {

void RegisterShellUiComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::Ensure<Public>();
  ComponentRegistry::Ensure<BaseDialog>();
  ComponentRegistry::Ensure<LoadingController>();
  // This type and the next four are global, while the last two sit in com::vantrel; the qualifiers
  // show where each is declared.
  ComponentRegistry::Ensure<::SystemTip>();
  ComponentRegistry::Ensure<::PageView>();
  ComponentRegistry::Ensure<::PageView2>();
  ComponentRegistry::Ensure<::BgToFollow>();
  ComponentRegistry::Ensure<::ProgressBar>();
  ComponentRegistry::Ensure<com::vantrel::ProgressBar2>();
  ComponentRegistry::Ensure<com::vantrel::MyScrollBar>();
}

}  // namespace com::vantrel::pelmora
