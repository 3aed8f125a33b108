#pragma once
// Registers the engine's own components (widgets, layout, canvas) by name, so that scene
// documents can use them. The app and the tests call it once at start-up; calling it again
// does nothing.
namespace engine {
void RegisterEngineComponents();
}
