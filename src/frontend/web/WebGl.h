#pragma once
// The WebGL2 context on the page's canvas, and the renderer's function table filled
// from it (WebGL2 is OpenGL ES 3.0: the same calls the window's renderer makes). The
// browser may take the context away (a GPU reset, too many pages with WebGL) and give it
// back; WebLoop rebuilds what it drew with then.
#include <string>

#include "frontend/gl/GlApi.h"

namespace hue {

class WebGl {
 public:
  // Creates the context on the canvas with the CSS selector `canvas` and loads `gl`.
  Status Open(const char* canvas);
  // The browser gave the lost context back (same handle, every GPU object gone): makes it
  // current again and enables the extensions anew.
  void Restored();
  const GlApi& gl() const { return gl_; }
  bool isOpen() const { return context_ != 0; }

 private:
  GlApi gl_;
  int context_ = 0;
};

}  // namespace hue
