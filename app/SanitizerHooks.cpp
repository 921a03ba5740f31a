// Leak checking in sanitizer builds of the window programs. The system's GL driver
// keeps allocations for the life of the process, and unloads itself before the leak
// report, which would then show its allocations as nameless leaks of ours. Its software
// renderer draws on the calling thread here: the leak checker stops every thread at exit,
// and a render worker ending at that moment has crashed it.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <cstdlib>

#include <initializer_list>

namespace {

// Keeps the driver loaded to the end, so the report can name (and excuse) it.
[[gnu::constructor]] void PinGlDriver() {
  setenv("LP_NUM_THREADS", "0", 0);  // a choice from outside stands
  for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libglapi\n"
         "leak:libEGL_mesa\n"
         "leak:libGLX_mesa\n"
         "leak:libGLdispatch\n"
         "leak:libSDL2\n"
         "leak:libdbus\n";
}
#endif
