#pragma once
// The game executable run as a player's CI would run it: with no display and no video
// driver chosen from outside.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace hue::test {

// Returns the exit code, with stdout and stderr in `output`; `shellFirst` runs in the shell
// before the game (limits for it, say).
inline int RunGame(const std::string& args, std::string& output, const std::string& shellFirst = "") {
  std::string cmd =
      shellFirst + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" HUE_GAME_EXE "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  output.clear();
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace hue::test
