// The check the header fuzzers share: a header that parses lies within the
// data, and building its record and parsing that again gives the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// rebuilds_alike(header, length) is false for records a build cannot give
// back (a system header of more than 64 entries keeps only 64).
template <class Header, class Parse, class Build, class Alike>
void check_round_trip(const std::uint8_t* data, std::size_t size, std::span<std::uint8_t> buffer,
                      Parse parse, Build build, Alike rebuilds_alike) {
  Header header;
  std::size_t length = 0;
  if (parse(data, size, &header, &length) < 0)
    return;
  if (length > size)
    __builtin_trap();
  if (!rebuilds_alike(header, length))
    return;
  Header asked = header;
  std::size_t built = 0;
  if (build(&asked, buffer.data(), buffer.size(), &built) < 0 || built != length)
    __builtin_trap();
  Header again;
  if (parse(buffer.data(), built, &again, &length) < 0 || !(again == header))
    __builtin_trap();
}

// A system header record that holds every entry its length counts.
inline bool holds_every_entry(std::uint32_t length, int entry_count) {
  return length == 0 || length == 12u + 3u * static_cast<std::uint32_t>(entry_count);
}
