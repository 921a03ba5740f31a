#pragma once
// Opening an address and quitting, in a page: addresses open in a new tab (with no
// link back to this one); a page cannot close itself, so it cannot quit (the game hides
// its quit control). A browser lets a page open a tab only inside the handler of the
// player's own tap, while the game acts on the tap a frame later: so the page opens
// the address in the tap's handler (OpenNow) and the game's own call for that tap finds
// it open already.
#include <string>

#include "platform/services/AppServices.h"

namespace hue {

class WebAppServices : public AppServices {
 public:
  bool OpenURL(const std::string& url) override;
  bool CanQuit() const override { return false; }
  // Opens the address now, inside the handler of the tap that asks for it.
  bool OpenNow(const std::string& url);
  // The frame that took the tap has been played: an address opened for it is done with.
  void ForgetOpened() { opened_.clear(); }

 private:
  std::string opened_;
};

}  // namespace hue
