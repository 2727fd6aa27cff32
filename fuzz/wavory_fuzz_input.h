// The player fuzzers' input: the first byte chooses the file name's
// extension and options, the rest is the file, written to a scratch file
// that detection opens by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "player/formats/detect.h"

// The scratch file of this process, removed at exit.
class FuzzFile {
public:
  FuzzFile() {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/wavory-fuzz-XXXXXX";
    if (mkdtemp(folder_.data()) == nullptr)
      std::abort();
  }
  ~FuzzFile() {
    for (const char* name : kNames)
      unlink((folder_ + "/" + name).c_str());
    rmdir(folder_.c_str());
  }
  // Writes the file under a name chosen by selector and returns its path.
  std::string write(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
    const std::string path = folder_ + "/" + kNames[selector % kNameCount];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
      std::abort();
    return path;
  }
  static std::string title(std::uint8_t selector) { return kNames[selector % kNameCount]; }

private:
  static constexpr int kNameCount = 8;
  static constexpr const char* kNames[kNameCount] = {"a.wav", "a.lom", "a.wuk", "a.zms",
                                                     "a.vas", "a.STZ", "a.raw", "noname"};
  std::string folder_;
};

// Detects the fuzz input into session: selector bits 3 and 4 choose a full
// ZMS scan and a small scan size.
inline bool fuzz_detect(AudioSession& session, const std::uint8_t* data, std::size_t size) {
  static FuzzFile file;
  if (size == 0)
    return false;
  const std::uint8_t selector = data[0];
  session.settings.zms_full_scan = (selector >> 3) & 1;
  session.settings.zms_scan_size = (selector & 0x10) != 0 ? 512 : 8388608;
  const std::string path = file.write(selector, data + 1, size - 1);
  return detect_input_file(session, path, FuzzFile::title(selector));
}
