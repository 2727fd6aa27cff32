/*
 * Looks for two kinds of clash before a batch starts and words the message for the first one
 * found. Outputs are compared with each other by path text, since they may not exist yet; outputs
 * are compared with listed files by device and inode, which also catches a listed file reached by
 * another path. A family of outputs has no single file to look up, so its prefix and member test
 * are matched against the listed names instead.
 */
#include "gui/pages/list/output_conflicts.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

// stat() follows symbolic links, so a link and its target give the same id. No id is returned for
// a path that cannot be examined, such as an output not made yet.
std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// "/out/movie_" gives "/out", "/movie_" gives "/", and a bare "movie_" gives ".", so the result
// can be passed to stat() in each case.
std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string_view name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// How a family of outputs is named in a message: its prefix and a star.
std::string shown(const EntryOutputs& outputs) {
  return outputs.member != nullptr ? outputs.path + "*" : outputs.path;
}

std::string shared_output(const std::string& first, const std::string& second,
                          const EntryOutputs& outputs) {
  return "file name: " + first + "\nfile name: " + second +
         "\nthe two files write the same output: " + shown(outputs);
}

std::string output_is_listed(const std::string& entry, const std::string& listed) {
  if (entry == listed)
    return "file name: " + entry + "\nits output would replace the file itself";
  return "file name: " + entry + "\nfile name: " + listed +
         "\nthe output of the first file would replace the second";
}

// The listed file that is one of the entry's outputs, or null.
const std::string* listed_output(const EntryOutputs& outputs,
                                 const std::vector<std::string>& entries,
                                 const std::map<FileId, std::size_t>& listed) {
  if (outputs.path.empty())
    return nullptr;
  if (outputs.member == nullptr) {
    // An output that does not exist yet has no id and so cannot be a listed file.
    const std::optional<FileId> id = file_id(outputs.path);
    const auto found = id ? listed.find(*id) : listed.end();
    return found != listed.end() ? &entries[found->second] : nullptr;
  }
  const std::string_view prefix = name_of(outputs.path);
  const std::optional<FileId> folder = file_id(folder_of(outputs.path));
  for (const std::string& entry : entries) {
    const std::string_view name = name_of(entry);
    // For "/out/movie_" the listed "/out/movie_1.bin" leaves "1.bin" for the member test. The name
    // is tested first to spare a stat() per entry. The test of folder itself matters: two empty
    // ids compare equal, so two missing folders would otherwise match.
    if (name.starts_with(prefix) && outputs.member(name.substr(prefix.size())) && folder &&
        file_id(folder_of(entry)) == folder)
      return &entry;
  }
  return nullptr;
}

} // namespace

std::string find_output_conflict(const std::vector<std::string>& entries,
                                 const std::vector<EntryOutputs>& outputs) {
  std::map<std::string, std::size_t> writers; // by output (or family) path
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (outputs[i].path.empty())
      continue;
    const std::string key = shown(outputs[i]);
    // emplace() keeps the earlier writer when the key is taken, so the message names the earlier
    // entry first. A path listed twice is caught here, as both entries give the same key.
    const auto [writer, first] = writers.emplace(key, i);
    if (!first)
      return shared_output(entries[writer->second], entries[i], outputs[i]);
  }
  std::map<FileId, std::size_t> listed;
  // Entries that cannot be examined are left out; of several names for one file the first listed
  // is kept.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const std::optional<FileId> id = file_id(entries[i]))
      listed.emplace(*id, i);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const std::string* file = listed_output(outputs[i], entries, listed))
      return output_is_listed(entries[i], *file);
  return {};
}
