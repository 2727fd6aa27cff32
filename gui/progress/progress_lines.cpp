#include "gui/progress/progress_lines.h"

int batch_percent(int files_started, int files_total) {
  if (files_total <= 0)
    return 0;
  const int percent = (files_started * 100 - 100) / files_total;
  return percent < 0 ? 0 : percent;
}

QString batch_text(int files_started, int files_total) {
  return QString::asprintf("%d/%d (%d %%)", files_started, files_total,
                           batch_percent(files_started, files_total));
}

int phase_percent(std::uint32_t current, std::uint32_t total) {
  return total == 0 ? 0 : static_cast<int>(static_cast<double>(current) * 100.0 / total);
}

QString phase_text(std::uint32_t current, std::uint32_t total) {
  if (total == 0)
    return {};
  return QString::asprintf("%u/%u (%d %%)", current, total, phase_percent(current, total));
}
