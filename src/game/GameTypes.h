#pragma once

namespace hue {
// Registers every platform and game component type with its template fields; safe to call twice.
void RegisterGameTypes();
}  // namespace hue
