// Editing a mimeapps.list of any text: a MIME type, a desktop id and the
// list, separated by zero bytes. Setting a type's default makes it the one
// read back, removing it leaves none, and neither touches another type's
// default. Types and ids are those a desktop entry can hold.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_words.h"
#include "player/ui/mimeapps_list.h"

namespace {

bool plain_name(std::string_view text, std::string_view extra) {
  if (text.empty())
    return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          extra.find(c) != std::string_view::npos))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = fuzz_words(data, size);
  if (words.size() < 3)
    return 0;
  const std::string& type = words[0];
  const std::string& id = words[1];
  const std::string& list = words[2];
  const std::string other = "audio/x-other";
  const std::string before = default_application(list, other);
  const std::string set = set_default_application(list, type, id);
  const std::string removed = remove_default_application(list, type);
  if (!plain_name(type, "/.+-_") || !plain_name(id, ".-_") || type == other)
    return 0;
  if (default_application(set, type) != id || default_application(removed, type) != "")
    std::abort();
  if (default_application(set, other) != before || default_application(removed, other) != before)
    std::abort();
  // Setting again changes nothing more.
  if (set_default_application(set, type, id) != set)
    std::abort();
  return 0;
}
