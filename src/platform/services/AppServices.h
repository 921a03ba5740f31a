#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace hue {

// Hands addresses to the system opener and ends the application.
class AppServices {
 public:
  virtual ~AppServices() = default;
  // Only http and https addresses are opened; returns false for anything else or on failure.
  virtual bool OpenURL(const std::string& url) = 0;
  virtual void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // False where the game cannot end itself (a browser page): its quit control is hidden.
  virtual bool CanQuit() const { return true; }

 protected:
  bool quitRequested_ = false;
};

// True for an address the opener may be given: http(s) with something after the
// scheme, no spaces or control characters, at most kMaxURLLength bytes.
constexpr size_t kMaxURLLength = 2048;
bool IsOpenableURL(const std::string& url);

// Starts xdg-open with the address as its one argument (no shell involved) and
// returns without waiting for it; true when the opener started.
class SystemAppServices : public AppServices {
 public:
  ~SystemAppServices() override;
  bool OpenURL(const std::string& url) override;
  std::string opener = "xdg-open";

 private:
  void ReapOpeners();
  std::vector<pid_t> openers_;  // started, not yet reaped
};

// Records the addresses, for tests and headless runs.
class RecordingAppServices : public AppServices {
 public:
  bool OpenURL(const std::string& url) override {
    if (!IsOpenableURL(url)) return false;
    opened.push_back(url);
    return true;
  }
  bool CanQuit() const override { return canQuit; }
  std::vector<std::string> opened;
  bool canQuit = true;  // false plays as a page does
};

}  // namespace hue
