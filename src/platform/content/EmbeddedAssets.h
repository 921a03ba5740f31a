#pragma once
#include <cstddef>

namespace hue {

// One file of assets/ compiled into the binary.
struct EmbeddedFile {
  const char* path;  // relative to assets/, with '/' separators
  const unsigned char* data;
  size_t size;
};

// The table of embedded files, ended by an entry with a null path. Defined by the
// generated assets library.
const EmbeddedFile* EmbeddedFiles();

}  // namespace hue
