#include "platform/AppServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

extern char** environ;

namespace hue {

bool IsOpenableURL(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!starts("https://") && !starts("http://")) return false;
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7F) return false;
  return url.size() < 2048;
}

bool SystemAppServices::OpenURL(const std::string& url) {
  if (!IsOpenableURL(url)) return false;
  // An argument vector, no shell: the address can't become a command.
  std::string prog = opener;
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the address to the browser and exits; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hue
