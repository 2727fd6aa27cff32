// The five pages in the main sheet as a user sees them with real content: the
// controls in their tab order, each inside its page and at least its smallest
// size (nothing clipped), the Info page's report without a sideways scroll and
// a DUV picture scaled to its box. Each view is saved as a screenshot when
// scripts/screenshots.sh runs the test.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>

#include "gui/main_app.h"
#include "gui/pages/info/info_page.h"
#include "gui/pages/list/list_page.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

// The controls of the page that take input, each inside the page and no
// smaller than it needs; a failure names the first that is not.
QString first_clipped(QWidget* page) {
  const QRect room = page->rect();
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus ||
        widget->parentWidget() != page)
      continue;
    const QRect place(widget->mapTo(page, QPoint(0, 0)), widget->size());
    const QSize least = widget->minimumSizeHint();
    if (!room.contains(place) || widget->width() < least.width() ||
        widget->height() < least.height())
      return widget->objectName();
  }
  return {};
}

void click_tab(CMainSheet* sheet, int index) {
  QTabBar* bar = control<QTabWidget>(sheet, "pages")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

} // namespace

class PageLayoutTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CMainApp> app_;

  CMainSheet* sheet() { return app_->sheet(); }

private slots:
  void init() {
    clear_store();
    {
      InitGroup store;
      store->setValue("OutputFolder", "/home/user/Videos");
    }
    app_ = std::make_unique<CMainApp>();
    app_->start({});
    QVERIFY(QTest::qWaitForWindowExposed(sheet()));
  }
  void cleanup() { app_.reset(); }

  void listPagesInTabOrder_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("files");
    // From the list; disabled controls are passed; the sheet's tabs come last.
    QTest::addColumn<QStringList>("tab_order");
    QTest::addColumn<QString>("screenshot");
    const QString home = "/home/user/";
    QTest::newRow("DUV Convert") << 0
                                 << QStringList{home + "Videos/intro.m2v",
                                                home + "Videos/credits.m2v",
                                                home + "Videos/scene 12.m2v"}
                                 << QStringList{ctl::kFileList,     ctl::kAdd,
                                                ctl::kDelete,       ctl::kClear,
                                                ctl::kMpegVideo,    ctl::kOutputFolder,
                                                ctl::kBrowseFolder, ctl::kOverwrite,
                                                ctl::kStart,        "qt_tabwidget_tabbar"}
                                 << "kelmuxw_convert";
    QTest::newRow("HEK Encode") << 1
                                << QStringList{home + "Music/theme.wav", home + "Music/battle.aiff",
                                               home + "Music/village.wav", home + "Music/voice.raw"}
                                << QStringList{ctl::kFileList,     ctl::kAdd,
                                               ctl::kDelete,       ctl::kClear,
                                               ctl::kFileType,     ctl::kRawSettings,
                                               ctl::kAdpcm,        ctl::kOutputFolder,
                                               ctl::kBrowseFolder, ctl::kOverwrite,
                                               ctl::kStart,        "qt_tabwidget_tabbar"}
                                << "kelmuxw_encode";
    QTest::newRow("Mux") << 2 << QStringList{home + "Videos/intro.mux", home + "Videos/ending.mux"}
                         << QStringList{ctl::kFileList,       ctl::kAdd,
                                        ctl::kAddNew,         ctl::kEdit,
                                        ctl::kDelete,         ctl::kClear,
                                        ctl::kOutputFolder,   ctl::kBrowseFolder,
                                        ctl::kOverwrite,      ctl::kStart,
                                        "qt_tabwidget_tabbar"}
                         << "kelmuxw_mux";
    QTest::newRow("Demux") << 3
                           << QStringList{home + "Videos/intro.zms", home + "Videos/ending.zms",
                                          home + "Videos/trailer.zms"}
                           << QStringList{ctl::kFileList,       ctl::kAdd,
                                          ctl::kDelete,         ctl::kClear,
                                          ctl::kStream,         ctl::kStreamNumber,
                                          ctl::kOutputFolder,   ctl::kBrowseFolder,
                                          ctl::kOverwrite,      ctl::kStart,
                                          "qt_tabwidget_tabbar"}
                           << "kelmuxw_demux";
  }
  void listPagesInTabOrder() {
    QFETCH(int, index);
    QFETCH(QStringList, files);
    QFETCH(QStringList, tab_order);
    QFETCH(QString, screenshot);
    click_tab(sheet(), index);
    auto* page = static_cast<CListPage*>(sheet()->page(index));
    page->add_files(files);
    auto* list = control<QListWidget>(page, ctl::kFileList);
    list->setCurrentRow(1);
    if (index == 1)
      click_check_box(control<QCheckBox>(page, ctl::kAdpcm));
    if (index == 3) {
      choose_item(control<QComboBox>(page, ctl::kStream), 5);
      type_into(control(page, ctl::kStreamNumber), "1");
    }
    // Whether the unchecked radio button of a pair is a stop of its own is
    // the platform's choice.
    QStringList order = ::tab_order(sheet(), list);
    order.removeAll(ctl::kZms);
    QCOMPARE(order, tab_order);
    QCOMPARE(first_clipped(page), QString());
    save_screenshot(sheet(), screenshot.toLatin1().constData());
  }

  // A ZMS report and a DUV report with the file's first picture, scaled down
  // to its box keeping its shape.
  void infoPageShowsReportsAndAPicture() {
    ScratchDir dir;
    fs::create_directory(dir.file("Videos"));
    const std::string movie = make_movie(dir.file("Videos"));
    QVERIFY(!movie.empty());
    const ProcessResult r =
        run_kelmux({"c", media("mpeg2_720x576_intra.m2v"), dir.file("Videos/opening.duv")});
    QVERIFY2(r.status == 0, r.err.c_str());
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(q(dir.path())));

    click_tab(sheet(), 4);
    auto* page = static_cast<CInfoPage*>(sheet()->page(4));
    auto* report = control<QPlainTextEdit>(page, ctl::kReport);
    QLabel* picture = control<QLabel>(page, "duvPicture");
    const QSize page_size = page->size();
    for (const char* file : {"Videos/movie.zms", "Videos/opening.duv"}) {
      type_into(control(page, ctl::kFile), file);
      click(page, ctl::kShow);
      QVERIFY(!report->toPlainText().isEmpty());
      QCOMPARE(report->horizontalScrollBar()->maximum(), 0);
      QCOMPARE(first_clipped(page), QString());
      QCOMPARE(page->size(), page_size); // the picture's room is kept
      save_screenshot(sheet(),
                      std::string(file).ends_with(".zms") ? "kelmuxw_info" : "kelmuxw_info_duv");
    }
    QDir::setCurrent(current);
    QVERIFY(picture->isVisible());
    QCOMPARE(picture->pixmap().size(), QSize(350, 280));
  }
};

KELMUX_QTEST_MAIN(PageLayoutTest)
#include "page_layout_qtest.moc"
