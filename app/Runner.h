#pragma once
// The headless runner: loads a scene template into a world, plays a number of
// frames at a fixed dt with scripted input, and reports what happened.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "game/DevOptions.h"

namespace hue {

struct RunOptions {
  std::string scene = "scenes/game";  // a template name, or a path to a template file
  int frames = 600;
  bool framesFromScript = false;  // --frames not given: a script that records its frames plays them all
  float dt = 1.0f / 60.0f;
  uint64_t seed = 1;
  std::string input;      // scripted input file
  std::string saveDir;    // where the saved record lives; empty: the user's data folder
  std::string assetsDir;  // content from a folder instead of the embedded copy
  std::string report = "text";
  bool frameHashes = false;
  int width = 540, height = 960;
  DevOptions dev;                   // --level, --template: a record in memory only
  bool bot = false;                 // a bot plays through the pointer
  std::string botSkill = "expert";  // the player model the bot plays as
  int levels = 0;                   // levels the bot plays in a row; 0: not asked (one)
  std::string recordInput;          // with the bot: where to write its pointer events as an input script
  bool noQuit = false;              // as in a browser page: the game cannot quit, its quit control is hidden
};

// Returns the process exit code: 0 on success, 1 when the content or a file is bad.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

// Loads every file of the content (the embedded copy, or `assetsDir`): templates with their
// levels' checks, meshes, materials, pictures, sounds, animation controllers; the rest must
// read. Each refusal goes to `err` naming its file and field; 1 when there was any.
int CheckContent(const std::string& assetsDir, std::ostream& out, std::ostream& err);

}  // namespace hue
