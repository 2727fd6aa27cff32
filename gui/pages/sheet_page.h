// One page of the main sheet. The sheet calls enter when the page becomes the
// active one (data to controls), leave before another page becomes active
// (controls to data with the page's checks; false keeps the user here) and
// commit when the window closes.
#pragma once

#include <QStringList>
#include <QWidget>

#include "gui/app_settings.h"

class CSheetPage : public QWidget {
  Q_OBJECT

public:
  // The page edits the shared settings directly.
  CSheetPage(AppSettings& settings, const QString& object_name, QWidget* parent = nullptr);

  // Refills the controls from the page's data.
  virtual void enter() {}
  // Takes the controls into the page's data with the checks of its Start
  // button; false after a check failed (its message was shown).
  virtual bool commit() { return true; }
  // Before another page becomes active: false keeps the user on this page.
  virtual bool leave() { return commit(); }

protected:
  AppSettings& settings() { return settings_; }

  // Files dropped from the desktop onto the page (folders left out, nothing
  // while a batch runs); a page that takes them overrides this and calls
  // setAcceptDrops(true).
  virtual void files_dropped(const QStringList& files) { Q_UNUSED(files); }
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  AppSettings& settings_;
};
