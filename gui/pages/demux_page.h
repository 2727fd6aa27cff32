// The "Demux" page of the main sheet:
// ZMS program streams into their elementary streams.
// Its own controls go above the output fields of the list page.
#pragma once

#include "gui/pages/list_page.h"

class CDemuxPage : public CListPage {
  Q_OBJECT

public:
  explicit CDemuxPage(AppSettings& settings, QWidget* parent = nullptr);
};
