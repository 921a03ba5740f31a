#pragma once
// The game's own layers, beside the platform's built-in ones. Their names are defined at
// start-up with the game's types (game/GameTypes.cpp), before any content is read.
namespace hue::GameLayers {

constexpr int kGrounds = 8;      // "Grounds": road pieces the spray lands on and the runner stands on
constexpr int kAllyColored = 9;  // "AllyColored": figures once they wear the spray colour
constexpr int kPipePart = 10;    // "PipePart": the puzzle's pieces, picked by the pointer's ray

}  // namespace hue::GameLayers
