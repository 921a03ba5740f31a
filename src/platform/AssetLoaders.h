#pragma once

namespace hue {

class AssetLibrary;

// Lets the library make every kind of content asset on first use from its file:
// meshes from meshes/<name>.json, materials from materials/<name>.json, sound clips
// from audio/<name>.json, animation controllers from animation/<name>.json and UI
// pictures from pictures/<name>.json. Every
// app and content test calls this once on its library.
void InstallAssetLoaders(AssetLibrary& library);

}  // namespace hue
