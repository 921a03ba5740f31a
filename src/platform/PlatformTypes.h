#pragma once

namespace hue {

// Registers the platform's component types (colliders, renderers, emitters, UI …) with
// the type registry, so templates can name them. Safe to call more than once; the game's
// own registration calls it first.
void RegisterPlatformTypes();

}  // namespace hue
