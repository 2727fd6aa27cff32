/*
 * Function-local statics create each object on first use and give all callers the same one.
 */
#include "gui/progress/batch_state.h"

void ResultLog::append_line(std::string_view line) {
  text_ += line;
  text_ += '\n';
}

ResultLog& result_log() {
  static ResultLog log;
  return log;
}

CancelRequest& cancel_request() {
  static CancelRequest request;
  return request;
}
