// The common part of the four list pages (DUV Convert, HEK Encode, Mux,
// Demux): the sorted file list (1012) with Add (1013), Delete (1021) and Clear
// (1022), the "Output Folder" field (1017) with Browse (1018) and the
// "Overwrite" check box (1019), which edit the shared settings, and Start
// (1003), which runs the page's per-file operation over the list. Files
// dropped from the desktop are added; the enabled states follow every change
// of the list and its selection.
#pragma once

#include <QList>

#include <string>

#include "gui/pages/list/output_conflicts.h"
#include "gui/pages/sheet_page.h"

class FileList;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class CListPage : public CSheetPage {
  Q_OBJECT

public:
  // add_filter: the filter of Add's file dialog ("Name (*.a)|*.a|...||").
  CListPage(AppSettings& settings, const QString& object_name, const char* add_filter,
            QWidget* parent = nullptr);
  ~CListPage() override;

  void enter() override;
  bool commit() override;

  FileList* file_list() const { return list_; }
  // Adds the paths to the list; nothing while a batch runs.
  void add_files(const QStringList& paths);
  // Start: commits the fields, sets the output folder, refuses a list in
  // which two entries would write the same output or an output would replace
  // a listed file, then runs the batch and shows the Result dialog.
  void run_batch();

protected:
  // The page's own controls go here, between the list and the output fields.
  QVBoxLayout* content_layout() { return content_; }
  // A button of the page's own beside the list, after Add.
  void add_list_button(QPushButton* button);
  // Sets the tab order once the page's own controls are made: the list and
  // its buttons, then own (in this order), then the output fields and Start.
  void finish_tab_order(const QList<QWidget*>& own);

  // The outputs an entry will write, as the batch's check sees them.
  virtual EntryOutputs outputs_of(const std::string& entry) const = 0;
  // The per-file operation; false after its failure was reported.
  virtual bool process_file(const std::string& entry) = 0;
  // After every change of the list or its selection.
  virtual void list_changed() {}

  void files_dropped(const QStringList& files) override { add_files(files); }

private:
  void update_buttons();
  void add_clicked();
  void browse_clicked();

  const char* add_filter_;
  FileList* list_;
  QPushButton* add_;
  QVBoxLayout* list_buttons_;
  QList<QPushButton*> extra_buttons_;
  QPushButton* delete_;
  QPushButton* clear_;
  QVBoxLayout* content_;
  QLineEdit* output_folder_;
  QPushButton* browse_;
  QCheckBox* overwrite_;
  QPushButton* start_;
};
