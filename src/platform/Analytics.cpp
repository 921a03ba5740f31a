#include "platform/Analytics.h"

#include <deque>
#include <fstream>

namespace hue {

QueueFileAnalytics::QueueFileAnalytics(std::filesystem::path file, size_t maxEvents)
    : file_(std::move(file)), maxEvents_(maxEvents < 1 ? 1 : maxEvents) {}

void QueueFileAnalytics::Send(const std::string& event, const Json& params) {
  // Any failure of the disk is counted and dropped: analytics never stops the game.
  try {
    Json line = Json::object();
    line["event"] = event;
    line["params"] = params;
    std::string text = line.dump();
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (!counted_) {
      std::ifstream in(file_);
      std::string l;
      lines_ = 0;
      while (std::getline(in, l)) ++lines_;
      counted_ = true;
    }
    if (lines_ + 1 > maxEvents_) {
      // Drop the oldest lines so the newest event fits; rewritten through a
      // temporary file so a crash never leaves half a queue.
      std::deque<std::string> keep;
      {
        std::ifstream in(file_);
        std::string l;
        while (std::getline(in, l)) {
          keep.push_back(l);
          if (keep.size() > maxEvents_ - 1) keep.pop_front();
        }
      }
      std::filesystem::path tmp = file_;
      tmp += ".tmp";
      {
        std::ofstream out(tmp, std::ios::trunc);
        for (auto& k : keep) out << k << '\n';
        out << text << '\n';
        if (!out.flush()) throw std::runtime_error("write failed");
      }
      std::filesystem::rename(tmp, file_);
      lines_ = keep.size() + 1;
      return;
    }
    std::ofstream out(file_, std::ios::app);
    out << text << '\n';
    if (!out.flush()) {
      ++failures_;
      return;
    }
    ++lines_;
  } catch (...) {
    ++failures_;
  }
}

}  // namespace hue
