#pragma once
// The scene the window opens until the game's own scene exists: a lit road of box
// pieces under a camera, with a fountain whose drops land on the road.
namespace hue {

class World;

// Builds the scene in the world.
void BuildDemoScene(World& world);

}  // namespace hue
