// The common part of the four list pages (DUV Convert, HEK Encode, Mux,
// Demux): the "Output Folder" field (1017) and the "Overwrite" check box
// (1019), which show and edit the shared settings. The file list, its buttons
// and Start belong to each page.
#pragma once

#include "gui/pages/sheet_page.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

class CListPage : public CSheetPage {
  Q_OBJECT

public:
  CListPage(AppSettings& settings, const QString& object_name, QWidget* parent = nullptr);

  void enter() override;
  bool commit() override;

protected:
  // The page's own controls go here, above the output fields.
  QVBoxLayout* content_layout() { return content_; }

private:
  QVBoxLayout* content_;
  QLineEdit* output_folder_;
  QCheckBox* overwrite_;
};
