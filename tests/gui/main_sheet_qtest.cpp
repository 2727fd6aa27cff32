// kelmuxw's application and main sheet: the settings read at start and stored
// at exit, the remembered window position, switching and leaving pages, the
// file given on the command line, and closing while a batch runs.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>

#include "engine/progress_sink.h"
#include "gui/main_app.h"
#include "gui/main_sheet.h"
#include "gui/pages/convert/convert_page.h"
#include "gui/pages/demux/demux_page.h"
#include "gui/pages/encode/encode_page.h"
#include "gui/pages/info/info_page.h"
#include "gui/pages/mux/mux_page.h"
#include "gui/progress/batch_hooks.h"
#include "gui/progress/processing_dlg.h"
#include "gui/window_placement.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/files.h"
#include "tests/support/qt_test_main.h"

namespace {

// The primary screen without panels and docks. The position rows are derived from it, so they fit
// whatever screen the tests run on.
QRect work_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QTabWidget* tabs(CMainSheet* sheet) { return control<QTabWidget>(sheet, "pages"); }

// Clicks the tab itself rather than setting the index, so a switch takes the user's path,
// including the page's chance to refuse.
void click_tab(CMainSheet* sheet, int index) {
  QTabBar* bar = tabs(sheet)->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Deletes the old text first, so the typed keys replace it instead of adding to it. Real key
// events make the field report an edit as it does for a user.
void type_into(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// A page that records the sheet's calls and may refuse to be left.
class RecordingPage : public CSheetPage {
public:
  RecordingPage(AppSettings& settings, bool refuse)
      : CSheetPage(settings, QStringLiteral("recordingPage")), refuse_(refuse) {}
  void enter() override { ++enters; }
  // Counts the request even when it refuses, so a test can tell a refused switch from one where
  // the page was not asked.
  bool commit() override {
    ++commits;
    return !refuse_;
  }
  void allow_leaving() { refuse_ = false; }

  int enters = 0;
  int commits = 0;

private:
  bool refuse_;
};

} // namespace

// Most tests run the application's real sequence: start() with the arguments, work on the sheet,
// close() it, finish(), then read the store through InitGroup. Closing commits the active page
// into the settings, and finish() comes before the folder and Overwrite are read back. Where a
// test prepares the store, the InitGroup sits in its own block so that it is gone before the
// application reads the values.
class MainSheetTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this before each test function and each data row, so a position or folder stored
  // by one run cannot reach the next.
  void init() { clear_store(); }

  void firstStartGivesTheDefaultsAndTheFivePages() {
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));

    QCOMPARE(sheet->windowTitle(), QString("kelmux GUI"));
    QCOMPARE(app.settings().output_folder, QDir::currentPath());
    QCOMPARE(app.settings().overwrite, 0);
    // Qt sets this attribute once a window is given a position explicitly. With nothing stored it
    // has to stay unset.
    QVERIFY2(!sheet->testAttribute(Qt::WA_Moved), "placed by the platform");

    const Qt::WindowFlags flags = sheet->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // It may be made larger; its smallest size is the one it opens at.
    QCOMPARE(sheet->minimumSize(), sheet->size());

    const QStringList titles{"DUV Convert", "HEK Encode", "Mux", "Demux", "Info"};
    QCOMPARE(sheet->page_count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
      QCOMPARE(tabs(sheet)->tabText(i), titles[i]);
    // The order is relied on further down: pages 0 to 3 are the list pages with the shared fields,
    // page 4 is Info.
    QVERIFY(qobject_cast<CConvertPage*>(sheet->page(0)));
    QVERIFY(qobject_cast<CEncodePage*>(sheet->page(1)));
    QVERIFY(qobject_cast<CMuxPage*>(sheet->page(2)));
    QVERIFY(qobject_cast<CDemuxPage*>(sheet->page(3)));
    QVERIFY(qobject_cast<CInfoPage*>(sheet->page(4)));
    QCOMPARE(sheet->active_index(), 0);
    QCOMPARE(control<QLineEdit>(sheet->page(0), ctl::kOutputFolder)->text(), QDir::currentPath());
    QVERIFY(!control<QCheckBox>(sheet->page(0), ctl::kOverwrite)->isChecked());

    QVERIFY(sheet->close());
    app.finish();
    // Opened after finish(), so it reads what this run wrote. The defaults are stored even though
    // nothing was changed.
    InitGroup store;
    QCOMPARE(store->value("OutputFolder").toString(), QDir::currentPath());
    QCOMPARE(store->value("Overwrite").toInt(), 0);
  }

  // Each axis is judged alone: a negative value or one beyond the work area becomes 0 and the
  // other coordinate is kept. QRect::right() is the last column inside, so right() is still
  // accepted and right() + 1 is the first value that falls back.
  void storedPositionPlacesTheWindow_data() {
    const QRect area = work_area();
    QTest::addColumn<int>("posX");
    QTest::addColumn<int>("posY");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("x -1 alone") << -1 << 40 << QPoint(0, 40);
    QTest::newRow("y -1 alone") << 40 << -1 << QPoint(40, 0);
    QTest::newRow("negatives") << -20 << -3 << QPoint(0, 0);
    QTest::newRow("inside") << 120 << 80 << QPoint(120, 80);
    QTest::newRow("x beyond the work area") << area.right() + 1 << 30 << QPoint(0, 30);
    QTest::newRow("x on the last column") << area.right() << 30 << QPoint(area.right(), 30);
    QTest::newRow("y beyond the work area") << 50 << area.bottom() + 1 << QPoint(50, 0);
    QTest::newRow("both far away") << 100000 << 100000 << QPoint(0, 0);
  }

  void storedPositionPlacesTheWindow() {
    QFETCH(int, posX);
    QFETCH(int, posY);
    QFETCH(QPoint, expected);
    {
      InitGroup store;
      store->setValue("PosX", posX);
      store->setValue("PosY", posY);
    }
    CMainApp app;
    app.start({});
    QVERIFY(QTest::qWaitForWindowExposed(app.sheet()));
    // A platform with a frame keeps it on the screen: a corner at 0 comes
    // below and right of the frame's edge.
    const QRect inner = app.sheet()->geometry();
    const QRect outer = app.sheet()->frameGeometry();
    // The differences between inner and outer are the frame's thickness, and are 0 without a
    // frame. With a border of 4 and a title bar of 28, an expected (0, 40) becomes (4, 40) and
    // (40, 0) becomes (40, 28).
    QCOMPARE(inner.topLeft(), QPoint(std::max(expected.x(), inner.left() - outer.left()),
                                     std::max(expected.y(), inner.top() - outer.top())));
  }

  // Two screens side by side, the right one taller: a position counts as off
  // the desktop only beyond every screen's work area.
  void placementOverTwoScreens_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("on the right screen, below the left one")
        << QPoint(1500, 700) << QPoint(1500, 700);
    // The right screen covers columns 800 to 1823 and rows 0 to 767, so 1824 is the first column
    // off the desktop and 768 the first row. 700 in the row above is below the left screen, which
    // ends at 599, but still on the right one.
    QTest::newRow("right of both") << QPoint(1824, 100) << QPoint(0, 100);
    QTest::newRow("on the last column") << QPoint(1823, 100) << QPoint(1823, 100);
    QTest::newRow("below both") << QPoint(100, 768) << QPoint(100, 0);
    QTest::newRow("both edges passed") << QPoint(5000, 5000) << QPoint(0, 0);
  }

  void placementOverTwoScreens() {
    QFETCH(QPoint, stored);
    QFETCH(QPoint, expected);
    const QList<QRect> areas{QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)};
    // Calls the placement function directly with made-up work areas, so the case needs neither a
    // window nor a second screen.
    const std::optional<QPoint> place = placed_position({stored.x(), stored.y()}, areas);
    QVERIFY(place.has_value());
    QCOMPARE(*place, expected);
  }

  void closingStoresThePositionUnlessMinimised() {
    {
      CMainApp app;
      app.start({});
      // Moves the window but keeps its size. The position reaches the store without a call to
      // finish().
      app.sheet()->setGeometry(QRect(QPoint(150, 70), app.sheet()->size()));
      QVERIFY(QTest::qWaitForWindowExposed(app.sheet()));
      QVERIFY(app.sheet()->close());
    }
    InitGroup store;
    QCOMPARE(store->value("PosX").toInt(), 150);
    QCOMPARE(store->value("PosY").toInt(), 70);
    {
      CMainApp app;
      app.start({});
      // The corner stored is the one restored: the window's own area.
      QCOMPARE(app.sheet()->geometry().topLeft(), QPoint(150, 70));
      // The window is moved before it is minimised, so a store that took the position anyway would
      // no longer hold 150 and 70. Closing while minimised has to leave the earlier values alone.
      app.sheet()->setGeometry(QRect(QPoint(300, 200), app.sheet()->size()));
      app.sheet()->showMinimized();
      QVERIFY(app.sheet()->isMinimized());
      QVERIFY(app.sheet()->close());
    }
    InitGroup again;
    QCOMPARE(again->value("PosX").toInt(), 150);
    QCOMPARE(again->value("PosY").toInt(), 70);
  }

  void emptyStoredFolderBecomesTheCurrentFolder() {
    {
      InitGroup store;
      // The key exists but holds no text, which differs from a first start where it is absent.
      // Overwrite is set beside it to show that the other setting survives the replacement.
      store->setValue("OutputFolder", QString());
      store->setValue("Overwrite", 1);
    }
    CMainApp app;
    app.start({});
    QCOMPARE(app.settings().output_folder, QDir::currentPath());
    QCOMPARE(app.settings().overwrite, 1);
    QVERIFY(control<QCheckBox>(app.sheet()->page(0), ctl::kOverwrite)->isChecked());
    // The current folder is written back, so the empty value is gone from the store afterwards.
    app.finish();
    InitGroup store;
    QCOMPARE(store->value("OutputFolder").toString(), QDir::currentPath());
  }

  void corruptStoreGivesTheDefaults() {
    {
      InitGroup store;
      // A valid entry first, to show that nothing of it comes back once the file has been
      // overwritten.
      store->setValue("OutputFolder", "/somewhere");
    }
    QFile file(store_file());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The section header is damaged and the values are not numbers. Each setting has to fall back
    // to its default and the start must still succeed.
    file.write("\x01\xff[Init\nPosX=left\nPosY=\x02\n=====\n[[Init]\nOverwrite=yes please\n");
    file.close();
    CMainApp app;
    app.start({});
    QCOMPARE(app.settings().output_folder, QDir::currentPath());
    QCOMPARE(app.settings().overwrite, 0);
    // A position that cannot be read counts as none, so the window is not moved.
    QVERIFY(!app.sheet()->testAttribute(Qt::WA_Moved));
  }

  void typedButUnusedFolderAndOverwriteAreStored() {
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    type_into(control<QLineEdit>(sheet->page(0), ctl::kOutputFolder), "/tmp/typed folder");
    click_check_box(control<QCheckBox>(sheet->page(0), ctl::kOverwrite));
    // No batch ran and no page was switched, so closing is what takes the typed text from the
    // page. The folder is stored as typed, space included.
    QVERIFY(sheet->close());
    app.finish();
    InitGroup store;
    QCOMPARE(store->value("OutputFolder").toString(), QString("/tmp/typed folder"));
    QCOMPARE(store->value("Overwrite").toInt(), 1);
  }

  // The stored folder and Overwrite show on every list page.
  void storedSettingsShowOnEveryListPage() {
    {
      InitGroup store;
      store->setValue("OutputFolder", "/home/user/Videos");
      store->setValue("Overwrite", 1);
    }
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    save_screenshot(sheet, "kelmuxw_sheet");
    // Clicks through the list pages, since each one fills its own copy of the two fields when it
    // is entered.
    for (int page = 0; page < 4; ++page) {
      click_tab(sheet, page);
      QCOMPARE(sheet->active_index(), page);
      QCOMPARE(control<QLineEdit>(sheet->page(page), ctl::kOutputFolder)->text(),
               QString("/home/user/Videos"));
      QVERIFY(control<QCheckBox>(sheet->page(page), ctl::kOverwrite)->isChecked());
    }
  }

  void switchingPagesCarriesTheSharedFields() {
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    type_into(control<QLineEdit>(sheet->page(0), ctl::kOutputFolder), "/data/out");
    click_check_box(control<QCheckBox>(sheet->page(0), ctl::kOverwrite));
    // Jumps over two pages: leaving page 0 commits its fields to the settings, and entering page 3
    // fills its own from them.
    click_tab(sheet, 3);
    QCOMPARE(sheet->active_index(), 3);
    QCOMPARE(control<QLineEdit>(sheet->page(3), ctl::kOutputFolder)->text(), QString("/data/out"));
    QVERIFY(control<QCheckBox>(sheet->page(3), ctl::kOverwrite)->isChecked());
    // The settings hold the new folder right after the switch, before the window is closed.
    QCOMPARE(app.settings().output_folder, QString("/data/out"));
  }

  // The whole text is one path (no splitting); the posted event fills the
  // field and shows the file's report once the event loop runs.
  void fileArgumentOpensTheInfoTabOnceTheLoopRuns() {
    ScratchDir scratch;
    const std::string path = scratch.file("my song.wav");
    std::filesystem::copy_file(media_path("sine_48k_stereo.wav"), path);
    CMainApp app;
    // The path arrives in two arguments, as a shell passes it without quotes. Joined with one
    // space they give the name of the copied file, "my song.wav".
    app.start({QString::fromStdString(scratch.file("my")), "song.wav"});
    CMainSheet* sheet = app.sheet();
    auto* info = qobject_cast<CInfoPage*>(sheet->page(sheet->active_index()));
    QVERIFY(info != nullptr);
    QCOMPARE(tabs(sheet)->currentWidget(), info);
    // The page knows the path as soon as start() returns. The visible field and the report follow
    // later.
    QCOMPARE(info->file_path(), QString::fromStdString(path));
    QLineEdit* file = control<QLineEdit>(info, ctl::kFile);
    // Replaced so that the final text can come only from the posted event, not from something
    // start() did earlier.
    file->setText("something else");
    QVERIFY(info->report_text().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(file->text(), QString::fromStdString(path));
    QVERIFY(info->report_text().startsWith("format          : PCM\n"));
  }

  void pageThatRefusesToBeLeftKeepsTheUser() {
    // Declared before the sheet and so destroyed after it: the pages are given a reference to
    // these settings.
    AppSettings settings;
    CMainSheet sheet;
    auto* refusing = new RecordingPage(settings, true);
    auto* other = new RecordingPage(settings, false);
    sheet.add_page(refusing, "first");
    sheet.add_page(other, "second");
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Showing the sheet enters the first page once, without any tab being clicked.
    QCOMPARE(refusing->enters, 1);

    click_tab(&sheet, 1);
    // After a refusal both the sheet's own index and the tab widget have to be back on the first
    // page. The second page must not have been entered, even briefly.
    QCOMPARE(sheet.active_index(), 0);
    QCOMPARE(tabs(&sheet)->currentIndex(), 0);
    QCOMPARE(refusing->commits, 1);
    QCOMPARE(other->enters, 0);

    refusing->allow_leaving();
    click_tab(&sheet, 1);
    QCOMPARE(sheet.active_index(), 1);
    QCOMPARE(other->enters, 1);
    // Closing commits the active page only.
    QVERIFY(sheet.close());
    QCOMPARE(other->commits, 1);
    // One commit for the refused click and one for the accepted one. Closing added none here,
    // because this page was no longer active.
    QCOMPARE(refusing->commits, 2);
  }

  // The sheet fits a small screen (1024 x 600 less a title bar and a panel)
  // and, made larger, gives the room to the file lists and the report.
  void sheetFitsASmallScreenAndGrows() {
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    const QSize smallest = sheet->minimumSize();
    // The 60 is taken off for the title bar and the panel, which leaves 540 rows for the sheet.
    QVERIFY2(smallest.width() <= 1024 && smallest.height() <= 600 - 60,
             qPrintable(QString("%1x%2").arg(smallest.width()).arg(smallest.height())));
    QWidget* list = control<QWidget>(sheet->page(0), ctl::kFileList);
    QWidget* report = control<QWidget>(sheet->page(4), ctl::kReport);
    const int list_height = list->height();
    sheet->resize(sheet->size() + QSize(200, 150));
    // The list must take the full 150 rows by itself, with no other widget sharing them. The
    // comparison is retried because the layout follows through the event loop.
    QTRY_COMPARE(list->height(), list_height + 150);
    click_tab(sheet, 4);
    // Measured after the switch, when the Info page is visible and laid out at its current size.
    // From here the report has to take the growth in both directions.
    const QSize report_size = report->size();
    sheet->resize(sheet->size() + QSize(100, 100));
    QTRY_COMPARE(report->size(), report_size + QSize(100, 100));
  }

  // The icon is built in: drawn from the project's picture, on every window.
  void windowsCarryTheProgramIcon() {
    CMainApp app;
    app.start({});
    const QIcon icon = app.sheet()->windowIcon();
    QVERIFY(!icon.isNull());
    const QImage drawn = icon.pixmap(48, 48).toImage();
    QCOMPARE(drawn.size(), QSize(48, 48));
    // The picture's background colour, not an empty square.
    QCOMPARE(drawn.pixelColor(40, 42).name(), QString("#25507a"));
    QCOMPARE(drawn.pixelColor(40, 8).name(), QString("#2f6496"));
  }

  void closeDuringABatchCancelsItAndClosesAfterwards() {
    CMainApp app;
    app.start({});
    CMainSheet* sheet = app.sheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    EngineResult seen = 0;
    bool open_at_abort = false;
    // The callback opens no file, so the listed name need not exist. run_file_batch returns after
    // the callback has finished, which keeps the captured references valid.
    const bool done = run_file_batch({"one.wav"}, [&](const char*) {
      begin_phase("working...");
      // Queued, not called directly, so the close arrives while the batch below is busy, as a
      // user's click would.
      QTimer::singleShot(0, sheet, [sheet] { sheet->close(); });
      // Runs until poll_abort() reports something other than 0. The loop has no other end, so the
      // close must be delivered from inside these calls. The remainder keeps the progress value
      // below its total of 1000.
      for (std::uint32_t unit = 1; seen == 0; ++unit) {
        show_progress(unit % 1000, 1000);
        seen = poll_abort();
      }
      // Taken once the abort is known but before the callback returns: the sheet must stay open as
      // long as the batch is on the stack.
      open_at_abort = sheet->isVisible();
      end_phase();
      return false;
    });
    QVERIFY(!done);
    QCOMPARE(seen, ERR_ABORTED);
    QVERIFY(open_at_abort);
    // The delayed close comes through the event loop after the batch, so visibility is polled
    // instead of checked once.
    QTRY_VERIFY(!sheet->isVisible());
  }
};

KELMUX_QTEST_MAIN(MainSheetTest)
#include "main_sheet_qtest.moc"
