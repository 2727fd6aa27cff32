// The "Mux" page of the main sheet:
// mux files into ZMS program streams.
// Its own controls go above the output fields of the list page.
#pragma once

#include "gui/pages/list_page.h"

class CMuxPage : public CListPage {
  Q_OBJECT

public:
  explicit CMuxPage(AppSettings& settings, QWidget* parent = nullptr);
};
