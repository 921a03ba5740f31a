#pragma once
// Checks shared by the game's command lines: files must be plain files (a pipe or a
// device could hang the start or never end), numbers finite and in a range that is
// printed as a person would write it.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace hue::cli {

inline std::string Readable(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// An existing regular file (a symbolic link to one is fine).
inline CLI::Validator RegularFile() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return "no such file: " + path;
        if (!S_ISREG(st.st_mode)) return "not a regular file: " + path;
        return {};
      },
      "FILE");
}

// A scene template name, or a path to a .json template file, which must then be a regular file.
inline CLI::Validator SceneName() {
  return CLI::Validator(
      [](std::string& scene) -> std::string {
        const bool file = scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
        if (!file) return {};
        std::string path = scene;
        return RegularFile()(path);
      },
      "SCENE");
}

// A finite number from lo to hi.
inline CLI::Validator Number(double lo, double hi) {
  const std::string range = "a number from " + Readable(lo) + " to " + Readable(hi);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const char* s = text.c_str();
        char* end = nullptr;
        const double v = std::strtod(s, &end);
        if (end == s || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
          return "must be " + range + ", not " + text;
        return {};
      },
      "NUMBER in [" + Readable(lo) + ", " + Readable(hi) + "]");
}

// A whole number from lo to hi.
inline CLI::Validator Whole(long long lo, long long hi) {
  const std::string range = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const char* s = text.c_str();
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(s, &end, 10);
        if (end == s || *end != '\0' || errno == ERANGE || v < lo || v > hi)
          return "must be " + range + ", not " + text;
        return {};
      },
      "INT in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
}

// Frames FIRST-LAST, both counted from 0, FIRST <= LAST.
inline bool ParseFrameRange(const std::string& text, long long& first, long long& last) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  first = std::strtoll(s, &end, 10);
  if (end == s || *end != '-' || errno == ERANGE || first < 0) return false;
  const char* t = end + 1;
  last = std::strtoll(t, &end, 10);
  return end != t && *end == '\0' && errno != ERANGE && last >= first;
}

inline CLI::Validator FrameRange() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        long long first = 0, last = 0;
        if (!ParseFrameRange(text, first, last)) return "must be frames FIRST-LAST such as 600-900, not " + text;
        return {};
      },
      "FIRST-LAST");
}

}  // namespace hue::cli
