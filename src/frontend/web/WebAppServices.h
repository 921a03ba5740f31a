#pragma once
// Opening an address and quitting, in a page: addresses open in a new tab (with no
// link back to this one); a page cannot close itself, so a quit only stops the game.
#include <string>

#include "platform/services/AppServices.h"

namespace hue {

class WebAppServices : public AppServices {
 public:
  bool OpenURL(const std::string& url) override;
};

}  // namespace hue
