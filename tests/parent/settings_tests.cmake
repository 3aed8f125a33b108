# The settings screen, the parent menu and the parent centre.
pelmora_test(settings_rules_tests LABEL parent
  SOURCES settings_rules_test.cpp
  DEPS parent)

pelmora_test(settings_screen_tests LABEL parent GUI
  SOURCES settings_screen_test.cpp parent_centre_test.cpp settings_reach_test.cpp settings_fixture.h ../net/net_client_fixture.h
  DEPS parent maps engine_render devserver_lib Qt6::Network Qt6::Quick)
