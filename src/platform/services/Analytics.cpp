#include "platform/services/Analytics.h"

#include <sys/stat.h>

#include <deque>

#include "platform/services/OutputFile.h"

namespace hue {

QueueFileAnalytics::QueueFileAnalytics(std::filesystem::path file, size_t maxEvents, Post post, Lock lock)
    : state_(std::make_shared<State>()), post_(std::move(post)) {
  state_->file = std::move(file);
  state_->maxEvents = maxEvents < 1 ? 1 : maxEvents;
  state_->lock = std::move(lock);
}

void QueueFileAnalytics::Send(const std::string& event, const Json& params) {
  Json line = Json::object();
  line["event"] = event;
  line["params"] = params;
  // A stray byte that is not UTF-8 becomes U+FFFD rather than costing the event.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (!post_) return state_->Append(text);
  post_([state = state_, text = std::move(text)] { state->Append(text); });
}

void QueueFileAnalytics::State::Append(const std::string& line) {
  if (lock && !lock()) {
    ++failures;
    return;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // Read again before every write: the file is the queue, whoever wrote it last.
  std::deque<std::string> keep;
  Result<std::optional<std::string>> old = ReadRegularFile(file, kMaxBytes);
  if (!old) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      ++failures;  // a pipe, a device or a folder: never written, never waited on
      return;
    }
    // Too large (or unreadable): kept for whoever can look at it; the queue starts afresh.
    std::filesystem::path aside = file;
    aside += ".bad";
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      ++failures;
      return;
    }
  } else if (*old) {
    const std::string& text = **old;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string l = text.substr(at, end - at);
      at = end + 1;
      if (l.empty()) continue;
      const Json j = Json::parse(l, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        ++skipped;  // cut short by a crash, or not ours
        continue;
      }
      keep.push_back(std::move(l));
      if (keep.size() > maxEvents - 1) keep.pop_front();
    }
  }
  std::string out;
  for (const std::string& k : keep) out += k + '\n';
  out += line + '\n';
  if (!WriteFileAtomically(file, out)) ++failures;
}

}  // namespace hue
