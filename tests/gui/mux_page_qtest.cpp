// The Mux page: a mux file made with Add New and the settings dialogs is
// written, listed and multiplexed into the program stream kelmux writes from
// it; Edit rewrites the file in place and Cancel leaves it alone; inputs named
// by relative paths are found beside the mux file whatever the working
// folder; a mux file that cannot be written (a read-only folder, a full disk)
// keeps its old bytes and the dialog comes back with what was entered.
#include <QDir>
#include <QTreeWidget>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "engine/mux_file.h"
#include "gui/dialogs/program_stream_dlg.h"
#include "gui/pages/list/file_list.h"
#include "gui/pages/mux/mux_page.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/qt_test_main.h"

namespace fs = std::filesystem;

namespace {

void select_entry(CMuxPage* page, int row) {
  auto* list = control<QListWidget>(page, ctl::kFileList);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(row)).center());
}

CProgramStreamDlg* script_dialog(CMuxPage* page) { return open_dialog<CProgramStreamDlg>(page); }

// Edit on the selected entry; the dialog it opens.
CProgramStreamDlg* edit(CMuxPage* page) {
  click(page, ctl::kEdit);
  return script_dialog(page);
}

// Runs action with the file system seeing the test as an ordinary user
// (nobody when the test runs as root, whom permissions do not stop).
template <class Action> void as_ordinary_user(Action action) {
  if (::geteuid() != 0) {
    action();
    return;
  }
  if (::setegid(65534) != 0 || ::seteuid(65534) != 0)
    qFatal("cannot become nobody");
  action();
  if (::seteuid(0) != 0 || ::setegid(0) != 0)
    qFatal("cannot become root again");
}

// Runs action with writes to files limited to limit bytes, as on a disk
// that fills up (a write beyond fails; the signal it raises is ignored).
template <class Action> void with_file_size_limit(rlim_t limit, Action action) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit low = old;
  low.rlim_cur = limit;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &low);
  action();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
}

// Lets everyone pass through the folders from the root to path, as a real
// home folder does (the test's scratch folders are private to root).
void open_the_way(const std::string& path) {
  for (fs::path p = fs::path(path); p != p.root_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
}

std::string script_text(const std::string& data, unsigned rate) {
  return "zms\n\n\tstream data:0\n\t\tinput \"" + data + "\"\n\t\trate " + std::to_string(rate) +
         "\n\tend\nend\n";
}

} // namespace

class MuxPageTest : public QObject {
  Q_OBJECT

private slots:
  void addNewWritesListsAndMultiplexes() {
    ScratchDir dir;
    ScratchDir out;
    ScratchDir reference;
    const std::string video = media("intra_176x144.m2v");
    const std::string data = media("mux_data.bin");
    PageHarness<CMuxPage> h;
    QVERIFY(!control(h.page(), ctl::kEdit)->isEnabled());
    click(h.page(), ctl::kAddNew);
    CProgramStreamDlg* dialog = script_dialog(h.page());
    QVERIFY(dialog != nullptr);
    add_stream(dialog, {q(video), 0, "0"});
    add_stream(dialog, {q(data), 4, "5", "", "", "100000"});
    click(dialog, ctl::kOk);
    auto* save = open_dialog<QFileDialog>(dialog);
    QVERIFY(save != nullptr);
    save->setDirectory(q(dir.path()));
    choose_in_file_dialog(save, "movie");
    QCOMPARE(h.boxes.texts(), QStringList());
    const std::string mux_file = dir.file("movie.mux");
    QCOMPARE(read_text(mux_file), "zms\n\n\tstream video:0\n\t\tinput \"" + video +
                                      "\"\n\tend\n\n\tstream data:5\n\t\tinput \"" + data +
                                      "\"\n\t\trate 100000\n\tend\nend\n");
    QCOMPARE(list_entries(h.page()), QStringList{q(mux_file)});

    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList());
    QVERIFY2(log.contains(q("input file: " + video + "\ninput file: " + data + "\n")),
             qPrintable(log));
    const ProcessResult r = run_kelmux({"m", "-d", reference.path(), mux_file});
    QVERIFY2(r.status == 0, r.err.c_str());
    expect_same_files(out, reference);
  }

  void editRewritesInPlaceAndCancelLeavesTheFile() {
    ScratchDir dir;
    const std::string mux_file = dir.file("clip.mux");
    write_text(mux_file,
               "# made by hand\nzms\nstream data:0\n input \"a.bin\"\n rate 9\nend\nend\n");
    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({mux_file}));
    QVERIFY(!control(h.page(), ctl::kEdit)->isEnabled());
    select_entry(h.page(), 0);
    QVERIFY(control(h.page(), ctl::kEdit)->isEnabled());

    CProgramStreamDlg* dialog = edit(h.page());
    QVERIFY(dialog != nullptr);
    const Bytes before = read_bytes(mux_file);
    click(dialog, ctl::kCancel);
    QVERIFY(read_bytes(mux_file) == before);

    dialog = edit(h.page());
    QVERIFY(dialog != nullptr);
    type_into(control(dialog, ctl::kRate), "250000");
    click(dialog, ctl::kOk);
    QCOMPARE(h.boxes.texts(), QStringList());
    QCOMPARE(
        read_text(mux_file),
        "zms\n\trate 250000\n\n\tstream data:0\n\t\tinput \"a.bin\"\n\t\trate 9\n\tend\nend\n");
    QCOMPARE(list_entries(h.page()), QStringList{q(mux_file)});
  }

  // A mux file that cannot be read is reported by the reader; nothing opens.
  void editOfAnUnreadableFileOpensNothing() {
    ScratchDir dir;
    write_text(dir.file("bad.mux"), "zms\nend\n");
    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({dir.file("bad.mux")}));
    select_entry(h.page(), 0);
    QVERIFY(edit(h.page()) == nullptr);
    QCOMPARE(h.boxes.texts(), QStringList{q(dir.file("bad.mux") + " (2) : need a stream")});
  }

  // Relative inputs are taken from the mux file's folder, not from the
  // working folder (kelmux, run in that folder, writes the same stream).
  void relativeInputsAreFoundBesideTheMuxFile() {
    ScratchDir dir;
    ScratchDir elsewhere;
    ScratchDir out;
    ScratchDir reference;
    fs::create_directory(dir.file("media"));
    fs::copy_file(media("intra_176x144.m2v"), dir.file("media/clip.m2v"));
    fs::copy_file(media("mux_data.bin"), dir.file("data.bin"));
    write_text(dir.file("movie.mux"),
               "zms\nstream video\n input media/clip.m2v\nend\n"
               "stream data:1\n input \"data.bin\"\n rate 20000\nend\nend\n");
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(q(elsewhere.path())));
    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({dir.file("movie.mux")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QDir::setCurrent(current);
    QCOMPARE(h.boxes.texts(), QStringList());
    QVERIFY2(log.contains(q("input file: " + dir.file("media/clip.m2v") +
                            "\ninput file: " + dir.file("data.bin") + "\n")),
             qPrintable(log));
    const ProcessResult r = run_kelmux({"m", "-d", reference.path(), "movie.mux"}, dir.path());
    QVERIFY2(r.status == 0, r.err.c_str());
    expect_same_files(out, reference);
  }

  // The output may not be one of the files the multiplex reads.
  void outputThatIsAnInputIsRefused() {
    ScratchDir dir;
    write_text(dir.file("loop.zms"), "an earlier program stream");
    write_text(dir.file("loop.mux"), script_text("loop.zms", 1000));
    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({dir.file("loop.mux")}));
    h.set_output(dir.path(), true);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(),
             QStringList{q("file name: " + dir.file("loop.zms") + "\ninvalid parameter")});
    QVERIFY(log.endsWith(q("file name: " + dir.file("loop.zms") + "\ninvalid parameter\n\n")));
    QCOMPARE(read_text(dir.file("loop.zms")), std::string("an earlier program stream"));
  }

  void missingInputIsReportedByThePreparation() {
    ScratchDir dir;
    ScratchDir out;
    write_text(dir.file("gone.mux"), script_text("gone.bin", 1000));
    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({dir.file("gone.mux")}));
    h.set_output(out.path(), false);
    const QString log = h.start();
    QCOMPARE(h.boxes.texts(), QStringList{q("invalid stream input file\nfile name: " +
                                            dir.file("gone.bin") + "\nfile not exist")});
    QVERIFY(log.endsWith(q("invalid stream input file\nfile name: " + dir.file("gone.bin") +
                           "\nfile not exist\n\n")));
    QCOMPARE(out.list(), std::vector<std::string>());
  }

  // Edit, OK, and the file cannot be written: its old bytes stay, the
  // failure is shown, and the dialog is back with the new rate for another
  // try.
  void writeFailureKeepsTheFileAndTheDialog_data() {
    QTest::addColumn<bool>("full_disk"); // else a folder the user may not write
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only folder") << false << "access denied";
    QTest::newRow("full disk") << true << "file write error";
  }
  void writeFailureKeepsTheFileAndTheDialog() {
    QFETCH(bool, full_disk);
    QFETCH(QString, message);
    ScratchDir dir;
    const std::string folder = dir.file("mux");
    fs::create_directory(folder);
    const std::string mux_file = folder + "/clip.mux";
    write_text(mux_file, script_text(std::string(100, 'a') + ".bin", 9));
    const Bytes before = read_bytes(mux_file);
    // The file itself may be written: only the folder or the disk stops it.
    fs::permissions(mux_file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                 fs::perms::others_exec));
    if (!full_disk) {
      open_the_way(folder);
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      if (::geteuid() != 0)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    }

    PageHarness<CMuxPage> h;
    QVERIFY(h.drop({mux_file}));
    select_entry(h.page(), 0);
    CProgramStreamDlg* dialog = edit(h.page());
    QVERIFY(dialog != nullptr);
    type_into(control(dialog, ctl::kRate), "250000");
    auto press_ok = [&] { click(dialog, ctl::kOk); };
    if (full_disk)
      with_file_size_limit(64, press_ok);
    else
      as_ordinary_user(press_ok);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

    QCOMPARE(h.boxes.texts(), QStringList{q("file name: " + mux_file + "\n") + message});
    QVERIFY(read_bytes(mux_file) == before);
    QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    CProgramStreamDlg* again = script_dialog(h.page());
    QVERIFY(again != nullptr && again != dialog);
    QCOMPARE(text_of(again, ctl::kRate), QString("250000"));
    QCOMPARE(again->findChild<QTreeWidget*>(ctl::kStreamList)->topLevelItemCount(), 1);

    // Once the disk has room, OK writes it.
    click(again, ctl::kOk);
    QCOMPARE(h.boxes.calls.size(), std::size_t{1});
    QVERIFY(read_text(mux_file).starts_with("zms\n\trate 250000\n"));
  }
};

KELMUX_QTEST_MAIN(MuxPageTest)
#include "mux_page_qtest.moc"
