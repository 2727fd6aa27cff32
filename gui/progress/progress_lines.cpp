/*
 * Stateless functions turn file and phase counts into percentages and texts; time_text
 * extrapolates from a fraction such as batch_done's, which moves within a file where batch_percent
 * stands still.
 */
#include "gui/progress/progress_lines.h"

#include <algorithm>
#include <cmath>

int batch_percent(int files_started, int files_total) {
  if (files_total <= 0)
    return 0;
  // The file in progress does not count: the third of four gives (300 - 100) / 4 = 50. Before the
  // first file the result can be negative and becomes 0.
  const int percent = (files_started * 100 - 100) / files_total;
  return percent < 0 ? 0 : percent;
}

QString batch_text(int files_started, int files_total) {
  return QString::asprintf("%d/%d (%d %%)", files_started, files_total,
                           batch_percent(files_started, files_total));
}

int phase_percent(std::uint32_t current, std::uint32_t total) {
  // Working in double keeps current * 100 from overflowing 32 bits.
  return total == 0 ? 0 : static_cast<int>(static_cast<double>(current) * 100.0 / total);
}

QString phase_text(std::uint32_t current, std::uint32_t total) {
  if (total == 0)
    return {};
  return QString::asprintf("%u/%u (%d %%)", current, total, phase_percent(current, total));
}

double batch_done(int files_started, int files_total, std::uint32_t current, std::uint32_t total) {
  if (files_total <= 0 || files_started <= 0)
    return 0.0;
  // A current beyond total counts as one whole file. File 2 of 4 at 50 of 100 gives (1 + 0.5) / 4
  // = 0.375.
  const double file = total == 0 ? 0.0 : static_cast<double>(std::min(current, total)) / total;
  return std::min(1.0, (files_started - 1 + file) / files_total);
}

namespace {

QString clock_text(std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  const std::int64_t rest = seconds % 60;
  if (hours > 0)
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(rest));
  return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes),
                           static_cast<long long>(rest));
}

} // namespace

QString time_text(std::int64_t elapsed_ms, double done) {
  const std::int64_t elapsed = std::max<std::int64_t>(elapsed_ms, 0) / 1000;
  QString text = clock_text(elapsed) + QStringLiteral(" elapsed");
  if (done > 0.0 && done < 1.0) {
    // 60000 ms at 0.25 done leave 60000 * 0.75 / 0.25 = 180000 ms, shown as 3:00; the check above
    // rules out dividing by 0.
    const double left_ms = static_cast<double>(elapsed_ms) * (1.0 - done) / done;
    text += QStringLiteral(", about %1 left").arg(clock_text(std::llround(left_ms / 1000.0)));
  }
  return text;
}
