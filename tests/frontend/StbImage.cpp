// The PNG reader the window tests check pictures with, compiled once for them all (it
// stays out of unity batches, whose other files include its header too).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
