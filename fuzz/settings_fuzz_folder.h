// A fresh folder for each run of a settings store fuzzer, under a scratch
// folder of the process that is removed at exit: Qt keeps every INI file it
// parsed for the process, so each input goes to a path of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_scratch_folder.h"

class SettingsFuzzFolder {
public:
  // Empties the folder of the previous run and returns a new one.
  std::string next() {
    std::filesystem::remove_all(current_);
    current_ = root_.file(std::to_string(++count_));
    std::filesystem::create_directories(current_);
    return current_;
  }

  // Writes size bytes of data into the file at path, making its folder.
  static void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file)
      std::abort();
  }

private:
  FuzzScratchFolder root_{"settings-fuzz"};
  std::string current_;
  unsigned long count_ = 0;
};
