#pragma once
#include <string>
#include <vector>

namespace hue {

enum class LogLevel { Info, Warning, Error };

// The application log. Lines go to stderr when echo is on and are kept for tests.
class Log {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  void Info(const std::string& text) { Write(LogLevel::Info, text); }
  void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
  void Error(const std::string& text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, const std::string& text);
  bool echo = false;
  std::vector<Line> lines;  // the most recent lines, bounded
  static constexpr size_t kKeep = 1000;
};

}  // namespace hue
