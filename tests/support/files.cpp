/*
 * Moves whole files between disk and memory for tests and manages scratch folders tied to an
 * object's lifetime. Text passes through the byte functions unchanged, so line ends and zero bytes
 * survive. A file that cannot be opened ends in std::runtime_error.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also sets the stream's fail state and turns the write into a no-op, so this
  // check catches it too.
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

void write_text(const std::string& path, const std::string& text) {
  write_bytes(path, Bytes(text.begin(), text.end()));
}

bool file_exists(const std::string& path) { return fs::exists(path); }

std::string fixture_path(const std::string& name) {
  return std::string(KELMUX_SOURCE_DIR) + "/tests/fixtures/" + name;
}

std::string media_path(const std::string& name) {
  std::string path = std::string(KELMUX_MEDIA_DIR) + "/" + name;
  // ADD_FAILURE records the failure without stopping, so the caller still gets the path and runs
  // on.
  if (!fs::exists(path))
    ADD_FAILURE() << "test media missing: " << path << " (run scripts/make_test_media.sh)";
  return path;
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kelmux-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

ScratchDir::ScratchDir(const std::string& parent, const std::string& name)
    : path_(parent + "/" + name) {
  // create_directory returns false for an existing folder. Throwing here means the destructor
  // never runs, so that folder's contents stay untouched.
  if (!fs::create_directory(path_))
    throw std::runtime_error(path_ + " exists already");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each folder gets its owner rights back before the iterator descends into it, so folders a test
  // made unreadable can still be emptied.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
