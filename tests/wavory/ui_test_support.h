// Helpers of Wavory's window tests: a log that catches every message box,
// finding a window's controls by name, comparing settings records.
#pragma once

#include "player/formats/wavory_settings.h"
#include "player/ui/message_boxes.h"

#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <vector>

struct BoxLog {
  std::vector<BoxRequest> boxes;

  BoxLog() {
    set_box_recorder([this](const BoxRequest& request) { boxes.push_back(request); });
  }
  ~BoxLog() { set_box_recorder({}); }
  BoxLog(const BoxLog&) = delete;
  BoxLog& operator=(const BoxLog&) = delete;

  // The texts shown, in order, and forgets them.
  QStringList take_texts() {
    QStringList texts;
    for (const BoxRequest& box : boxes)
      texts << box.text;
    boxes.clear();
    return texts;
  }
};

// The window's control of that name; a missing one ends the test run.
template <typename T = QWidget> T* find_control(const QWidget& window, const char* name) {
  auto* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr)
    qFatal("no control %s", name);
  return widget;
}

inline bool same_settings(const WavorySettings& a, const WavorySettings& b) {
  return a.lom_version == b.lom_version && a.zms_scan_size == b.zms_scan_size &&
         a.raw_pcm_frequency == b.raw_pcm_frequency &&
         a.raw_adpcm_frequency == b.raw_adpcm_frequency && a.extended_flags == b.extended_flags &&
         a.zms_full_scan == b.zms_full_scan;
}
