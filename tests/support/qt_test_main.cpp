#include "tests/support/qt_test_main.h"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string home_folder;

// A new folder of a random name under TMPDIR (else /tmp).
std::string scratch_root() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kelmux-qtest-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

// The screenshot run's root; it must not exist yet, since it is removed at
// the end with everything in it.
std::string screenshot_root(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make " + path + " (remove it first)");
  fs::current_path(path);
  return path;
}

} // namespace

const std::string& user_home() { return home_folder; }

QtTestEnvironment::QtTestEnvironment() {
  const char* fixed = std::getenv("KELMUX_SCREENSHOT_HOME");
  root_ = fixed != nullptr && fixed[0] != '\0' ? screenshot_root(fixed) : scratch_root();
  home_folder = root_;
  for (const char* name : {"config", "data", "runtime", "tmp"}) {
    fs::create_directory(root_ + "/" + name);
    fs::permissions(root_ + "/" + name, fs::perms::owner_all);
  }
  ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
  // A runtime folder of our own, unless a test sound server already gave one.
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr)
    ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

QtTestEnvironment::~QtTestEnvironment() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void save_screenshot(QWidget* widget, const char* name) {
  const char* dir = std::getenv("KELMUX_SCREENSHOT_DIR");
  if (dir == nullptr || dir[0] == '\0')
    return;
  QCoreApplication::processEvents();
  QString path = QString::fromLocal8Bit(dir) + "/" + QString::fromUtf8(name) + ".png";
  QVERIFY2(widget->grab().save(path), qPrintable("cannot save " + path));
}
