// File helpers of the tests: scratch folders, whole-file reads and writes,
// and the places of fixtures and generated media.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::string& path);
std::string read_text(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);
void write_text(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// A committed fixture under tests/fixtures/.
std::string fixture_path(const std::string& name);
// A file made by scripts/make_test_media.sh into the build's media folder.
// Fails the test when it is missing: media are part of every test build.
std::string media_path(const std::string& name);

// A media file name as a test name: every character but letters and digits
// becomes '_' ("duv_m1_fine.m2v" -> "duv_m1_fine_m2v").
inline std::string media_test_name(std::string media) {
  for (char& c : media)
    if (!(std::isalnum(static_cast<unsigned char>(c))))
      c = '_';
  return media;
}

// A fresh folder, removed with everything in it when the object goes away.
class ScratchDir {
public:
  ScratchDir();
  // A fresh folder of the given name inside parent, which must not hold one
  // yet: for files that a window shows under a name a user would give them.
  ScratchDir(const std::string& parent, const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries of the folder, sorted.
  std::vector<std::string> list() const;

private:
  std::string path_;
};
