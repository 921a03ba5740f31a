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

#include "platform/services/OutputFile.h"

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

// A file to write: a regular file or a new name in an existing folder (a pipe nobody reads
// would block the end of the run for ever).
inline CLI::Validator OutputFile() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        Status ok = CheckOutputPath(path);
        return ok ? std::string() : ok.error().message;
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

// A random seed: a whole number from 0 to 2^64-1 in decimal, nothing wrapped or cut.
inline CLI::Validator Seed() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::string range = "must be a whole number from 0 to 18446744073709551615, not " +
                                  (text.size() > 40 ? text.substr(0, 40) + "..." : text);
        if (text.empty() || text.size() > 20) return range;
        for (char c : text)
          if (c < '0' || c > '9') return range;
        if (text.size() == 20 && text > "18446744073709551615") return range;
        return {};
      },
      "SEED in [0, 18446744073709551615]");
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
