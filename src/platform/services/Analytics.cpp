#include "platform/services/Analytics.h"

#include <deque>
#include <fstream>

namespace hue {

QueueFileAnalytics::QueueFileAnalytics(std::filesystem::path file, size_t maxEvents)
    : file_(std::move(file)), maxEvents_(maxEvents < 1 ? 1 : maxEvents) {}

void QueueFileAnalytics::Send(const std::string& event, const Json& params) {
  // Any failure of the disk is counted and dropped: analytics never stops the game.
  std::filesystem::path tmp = file_;
  tmp += ".tmp";
  try {
    Json line = Json::object();
    line["event"] = event;
    line["params"] = params;
    // A stray byte that is not UTF-8 becomes U+FFFD rather than costing the event.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (!counted_) {
      // Count what is there, and notice a last line cut short by a crash or a full
      // disk, so the next event starts on a line of its own.
      std::ifstream in(file_, std::ios::binary);
      std::string l;
      lines_ = 0;
      bool endsInNewline = true;
      while (std::getline(in, l)) {
        ++lines_;
        endsInNewline = !in.eof();
      }
      startNewLine_ = !endsInNewline;
      counted_ = true;
    }
    if (lines_ + 1 > maxEvents_) {
      // Drop the oldest lines so the newest event fits; rewritten through a
      // temporary file so a crash never leaves half a queue.
      std::deque<std::string> keep;
      {
        std::ifstream in(file_, std::ios::binary);
        std::string l;
        while (std::getline(in, l)) {
          keep.push_back(l);
          if (keep.size() > maxEvents_ - 1) keep.pop_front();
        }
      }
      {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (auto& k : keep) out << k << '\n';
        out << text << '\n';
        if (!out.flush()) throw std::runtime_error("write failed");
      }
      std::filesystem::rename(tmp, file_);
      lines_ = keep.size() + 1;
      startNewLine_ = false;
      return;
    }
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (startNewLine_) out << '\n';
    out << text << '\n';
    if (!out.flush()) throw std::runtime_error("write failed");
    ++lines_;
    startNewLine_ = false;
  } catch (...) {
    ++failures_;
    // The file may now end in part of a line; look again before the next event.
    counted_ = false;
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
  }
}

}  // namespace hue
