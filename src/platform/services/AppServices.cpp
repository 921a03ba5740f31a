#include "platform/services/AppServices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

namespace hue {

bool IsOpenableURL(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  size_t scheme = starts("https://") ? 8 : starts("http://") ? 7 : 0;
  // A scheme with nothing after it names no page.
  if (scheme == 0 || url.size() == scheme || url[scheme] == '/') return false;
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7F) return false;
  return url.size() <= kMaxURLLength;
}

SystemAppServices::~SystemAppServices() { ReapOpeners(); }

bool SystemAppServices::OpenURL(const std::string& url) {
  ReapOpeners();
  if (!IsOpenableURL(url)) return false;
  // An argument vector, no shell: the address can't become a command.
  std::string prog = opener;
  std::string arg = url;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Not waited for: some openers stay until the browser closes, and the game must
  // not freeze meanwhile. Finished ones are reaped at the next call.
  openers_.push_back(pid);
  return true;
}

void SystemAppServices::ReapOpeners() {
  std::vector<pid_t> running;
  for (pid_t pid : openers_) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
  }
  openers_ = std::move(running);
}

}  // namespace hue
