// The headless runner: plays the game's content without a window, for bots, replays
// and reports.
#include <CLI/CLI.hpp>
#include <iostream>

#include "CommandLine.h"
#include "Runner.h"
#include "game/BotSkill.h"

// Options are parsed straight into one RunOptions, then control goes either to CheckContent or to
// RunHeadless, whose result becomes the exit code. An option left out keeps the default RunOptions
// gave it, and the checks refuse a bad value during parsing, before any content is loaded.
int main(int argc, char** argv) {
  hue::RunOptions o;
  CLI::App cli{"Hue Rush headless runner: plays a scene without a window and reports on it"};
  cli.add_option("--scene", o.scene,
                 "Scene template name (default scenes/game; scenes/demo for the demo) or a .json template file")
      ->check(hue::cli::SceneName());
  // Zero is allowed: the world is loaded and started, no frame is stepped, and the report shows
  // that state.
  cli.add_option("--frames", o.frames, "Frames to play (default 600, or all a recorded script holds)")
      ->check(hue::cli::Whole(0, 100000000));
  cli.add_option("--dt", o.dt, "Fixed frame time in seconds, for frames a script has no dt for")
      ->check(hue::cli::Number(1e-4, 1.0));
  cli.add_option("--seed", o.seed, "Random seed")->check(hue::cli::Seed());
  cli.add_option("--input", o.input,
                 "Scripted pointer and key input (JSON); a recorded one also sets each frame's dt and the screen")
      ->check(hue::cli::RegularFile());
  cli.add_option("--save-dir", o.saveDir, "Folder of the saved record (default: the user's data folder)");
  cli.add_option("--assets", o.assetsDir, "Load content from this folder instead of the embedded copy")
      ->check(CLI::ExistingDirectory);
  // RunHeadless compares only with "json" and prints text for anything else, so without this check
  // a misspelt format would pass unnoticed.
  cli.add_option("--report", o.report, "Report format")->check(CLI::IsMember({"text", "json"}));
  cli.add_flag("--frame-hashes", o.frameHashes, "Include the world hash of every frame in the JSON report");
  cli.add_option("--width", o.width, "Screen width in pixels")->check(hue::cli::Whole(1, 16384));
  cli.add_option("--height", o.height, "Screen height in pixels")->check(hue::cli::Whole(1, 16384));
  cli.add_flag("--bot", o.bot, "A bot plays: the puzzle, the run, and the end menu's controls");
  cli.add_option("--bot-skill", o.botSkill,
                 "With --bot: the player it models (" + hue::BotSkill::Names() + "; default expert)")
      ->check(CLI::IsMember(hue::BotSkill::NameList()))
      ->needs("--bot");
  // The minimum is 1 because 0 in RunOptions means not asked: the bot then gets one level but the
  // run goes on to its frame count. With a number given, the run ends 600 frames after the last
  // level, or at the frame count if that comes first.
  cli.add_option("--levels", o.levels, "With --bot: levels to play in a row (reports levelsWon and levelsLost)")
      ->check(hue::cli::Whole(1, 100000))
      ->needs("--bot");
  cli.add_option("--record-input", o.recordInput,
                 "With --bot: write the bot's pointer events to this file, an input script for --input")
      ->needs("--bot")
      ->check(hue::cli::OutputFile());
  cli.add_flag("--no-quit", o.noQuit,
               "Play as a browser page does, where the game cannot quit (its quit control is hidden); "
               "a play recorded in the browser replays with it");
  cli.add_option("--level", o.dev.level, "Development: start at this level number, on a record kept in memory")
      ->check(hue::cli::Whole(1, 1000000));
  cli.add_option(
      "--template", o.dev.levelTemplate,
      "Development: build every level from this level template (levels/Static1), on a record kept in memory");
  bool checkContent = false;
  cli.add_flag("--check-content", checkContent,
               "Load every file of the content (pictures, meshes, sounds, templates and levels included) and say "
               "what is refused; plays nothing");
  // The macro returns from main on a parse error and on --help, so nothing below runs then.
  CLI11_PARSE(cli, argc, argv);
  if (checkContent) return hue::CheckContent(o.assetsDir, std::cout, std::cerr);
  // Valid only after parsing. With a script of 900 recorded frames, leaving out --frames plays
  // 900, while --frames 300 plays 300; a script that records no frames falls back to the default
  // 600.
  o.framesFromScript = cli.count("--frames") == 0;
  return hue::RunHeadless(o, std::cout, std::cerr);
}
