#include "gui/main_sheet.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/app_settings.h"
#include "gui/pages/sheet_page.h"
#include "gui/window_placement.h"

CMainSheet::CMainSheet(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
  setObjectName("mainSheet");
  setWindowTitle(QString::fromLatin1(kApplicationName));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  tabs_->setObjectName("pages");
  tabs_->setUsesScrollButtons(false); // every tab in view: the sheet is as wide as its tabs
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  // The sheet opens at the size its pages need and may be made larger (the
  // lists and the report grow), never smaller; it has no maximise button.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  connect(tabs_, &QTabWidget::currentChanged, this, &CMainSheet::tab_changed);
  set_batch_host(this);
}

CMainSheet::~CMainSheet() { set_batch_host(nullptr); }

void CMainSheet::add_page(CSheetPage* page, const QString& title) { tabs_->addTab(page, title); }

int CMainSheet::page_count() const { return tabs_->count(); }

CSheetPage* CMainSheet::page(int index) const {
  return static_cast<CSheetPage*>(tabs_->widget(index));
}

int CMainSheet::index_of(const CSheetPage* page) const { return tabs_->indexOf(page); }

bool CMainSheet::set_active_page(int index) {
  tabs_->setCurrentIndex(index);
  return active_ == index;
}

void CMainSheet::tab_changed(int index) {
  if (index == active_)
    return;
  if (active_ >= 0 && !page(active_)->leave()) {
    // A tab widget cannot refuse a change: go back at once.
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(active_);
    return;
  }
  active_ = index;
  if (index >= 0)
    page(index)->enter();
}

void CMainSheet::restore_position() {
  if (!window_positions_supported())
    return;
  // The stored corner is that of the window's own area, below the title bar
  // a window manager adds: it is stored and restored as the same thing, so
  // the window does not move by the title bar's height on every start.
  if (std::optional<QPoint> place = placed_position(load_window_position(), screen_work_areas()))
    setGeometry(QRect(*place, size()));
}

void CMainSheet::set_contents_enabled(bool enabled) { tabs_->setEnabled(enabled); }

void CMainSheet::batch_ended() {
  if (!close_after_batch_)
    return;
  close_after_batch_ = false;
  // After the page's handler has returned to the event loop.
  QTimer::singleShot(0, this, &QWidget::close);
}

void CMainSheet::closeEvent(QCloseEvent* event) {
  if (batch_running()) {
    // The pages must outlive the engine working inside one of them.
    cancel_batch();
    close_after_batch_ = true;
    event->ignore();
    return;
  }
  if (active_ >= 0)
    page(active_)->commit();
  if (!isMinimized() && window_positions_supported())
    save_window_position({geometry().x(), geometry().y()});
  event->accept();
}
