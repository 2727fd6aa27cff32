// The process-wide state of a batch: the result log, which collects every
// message line of the batch, and the cancel request, which the progress
// dialog's Cancel sets and the next abort poll turns into "operation aborted".
#pragma once

#include <string>
#include <string_view>

// Lines end with "\n"; begin_batch empties it.
class ResultLog {
public:
  void append_line(std::string_view line);
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

private:
  std::string text_;
};

ResultLog& result_log();

class CancelRequest {
public:
  void set() { set_ = true; }
  void clear() { set_ = false; }
  // True once after set(); the request is cleared.
  bool take() {
    const bool was_set = set_;
    set_ = false;
    return was_set;
  }

private:
  bool set_ = false;
};

CancelRequest& cancel_request();
