# The settings screen with its parent menu, and the parent centre.
set(PARENT_SETTINGS_SOURCES
  settings_profile.cpp settings_profile.h
  settings_screen.cpp settings_screen.h
  parent_centre.cpp parent_centre.h
  settings_components.cpp settings_components.h
)
