// The check a list page makes before its batch begins: no two entries may
// write the same output, and no output may be one of the listed files (the
// same file by device and inode), or one entry would silently replace what
// another wrote, or read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The outputs of one entry: one file, or a family of files in one folder
// whose names begin with a prefix (the streams of a demultiplexed file).
struct EntryOutputs {
  // The output file, or the family's folder and prefix ("/out/movie_");
  // empty when the entry writes nothing.
  std::string path;
  // For a family: whether the rest of a name after the prefix makes it a
  // member. Null for one file.
  bool (*member)(std::string_view rest) = nullptr;
};

// The first conflict among the entries, each given with its outputs: two
// entries writing the same output, or an entry whose output is a listed file.
// Empty when there is none; else the message naming both entries.
std::string find_output_conflict(const std::vector<std::string>& entries,
                                 const std::vector<EntryOutputs>& outputs);
