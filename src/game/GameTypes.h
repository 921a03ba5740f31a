#pragma once

namespace hue {
// Registers every platform and game component type with its template fields, and the
// game's layers and tags; safe to call twice.
void RegisterGameTypes();
}  // namespace hue
