// Test entry point: every test program runs with a Qt application object on the main thread,
// headless unless the environment says otherwise.
#include <gtest/gtest.h>

#include "platform/process_end.h"
#include "platform/script_stack.h"
#include "platform/webview.h"

#ifdef PELMORA_TEST_GUI
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  // The tests run where the app runs its scripts: on the thread with the script stacks.
  const int code = platform::RunOnScriptStack([&argc, argv] {
#ifdef PELMORA_TEST_GUI
    // As the app does, so that a test can open the real browser.
    platform::PrepareWebViews();
#endif
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
  });
  platform::EndProcess(code);
}
