// CMainSheet: the main window of kelmuxw, a tabbed sheet titled "kelmux GUI"
// that opens at the size its pages need, may be made larger (never smaller)
// and can be minimised but not maximised. Leaving a page
// commits its fields (a page that refuses keeps the user on it); entering a
// page refills its fields. Closing commits the active page and stores the
// window's position unless minimised; while a batch runs, a close request
// cancels the batch and the window closes once the batch has ended.
#pragma once

#include <QWidget>

#include "gui/progress/batch_hooks.h"

class CSheetPage;
class QTabWidget;

class CMainSheet : public QWidget, public BatchHost {
  Q_OBJECT

public:
  explicit CMainSheet(QWidget* parent = nullptr);
  ~CMainSheet() override;

  // Appends a page as the next tab; the sheet owns it. The first page
  // added becomes the active one.
  void add_page(CSheetPage* page, const QString& title);
  int page_count() const;
  CSheetPage* page(int index) const;
  int index_of(const CSheetPage* page) const;
  int active_index() const { return active_; }
  // Leaves the active page and enters the one at index; false when the
  // active page refused to be left.
  bool set_active_page(int index);

  // Moves the window to its stored position, as far as the screens allow.
  void restore_position();

  QWidget* batch_window() override { return this; }
  void set_contents_enabled(bool enabled) override;
  void batch_ended() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void tab_changed(int index);

  QTabWidget* tabs_;
  int active_ = -1;
  bool close_after_batch_ = false;
};
