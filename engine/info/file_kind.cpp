/*
 * Finds a FileKind from leading bytes, an extension or an option word by searching small constant
 * tables, and a caption from a kind. Detection by path opens the file and lends it to detection on
 * an open file, which peeks at the first bytes and leaves closing to its caller. Finding no match
 * is a normal outcome, reported as FILE_KIND_UNKNOWN.
 */
#include "engine/info/file_kind.h"

#include <cstring>
#include <functional>

#include "engine/engine_file.h"
#include "engine/output_path.h"

namespace {

constexpr std::size_t kMagicSize = 4;

struct Magic {
  FileKind kind;
  // Not terminated, and two signatures begin with zero bytes, so they are compared with memcmp and
  // not as strings.
  std::uint8_t bytes[kMagicSize];
};
// In the order they are tried; the first match wins.
const Magic kMagics[] = {
    {FILE_KIND_ADS, {'K', 'W', 'h', 'd'}},     {FILE_KIND_DUV, {'d', 'u', 'v', 'm'}},
    {FILE_KIND_ZMS, {0x00, 0x00, 0x01, 0xBA}}, {FILE_KIND_WAVE, {'R', 'I', 'F', 'F'}},
    {FILE_KIND_AIFF, {'F', 'O', 'R', 'M'}},    {FILE_KIND_MPEG_VIDEO, {0x00, 0x00, 0x01, 0xB3}},
};

struct KindName {
  const char* text;
  FileKind kind;
};
const KindName kExtensions[] = {
    {"ads", FILE_KIND_ADS},   {"wav", FILE_KIND_WAVE}, {"aif", FILE_KIND_AIFF},
    {"aiff", FILE_KIND_AIFF}, {"duv", FILE_KIND_DUV},  {"m2v", FILE_KIND_MPEG_VIDEO},
    {"zms", FILE_KIND_ZMS},
};
// These words are not the extensions: "wave" and "video" stand here for "wav" and "m2v", so the
// option "wav" is unknown.
const KindName kOptions[] = {
    {"ads", FILE_KIND_ADS}, {"wave", FILE_KIND_WAVE},        {"aiff", FILE_KIND_AIFF},
    {"duv", FILE_KIND_DUV}, {"video", FILE_KIND_MPEG_VIDEO}, {"zms", FILE_KIND_ZMS},
};

// The caller supplies the comparison: case is ignored for extensions and counts for options.
template <std::size_t N, class Equal>
FileKind find_kind(const KindName (&names)[N], std::string_view text, Equal equal) {
  for (const KindName& name : names)
    if (equal(text, name.text))
      return name.kind;
  return FILE_KIND_UNKNOWN;
}

// Indexed by FileKind, so the order must follow the enum's values.
const char* const kCaptions[] = {
    "",
    "check HEK streaming (ads) file",
    "check duv streaming (duv) file",
    "check MPEG2 program stream (zms) file",
    "check wave file",
    "check aiff file",
    "check MPEG video (m2v) file",
};

} // namespace

FileKind file_kind_of_bytes(const std::uint8_t* bytes, std::size_t size) {
  // memcmp below reads four bytes whatever the size, so shorter input has to leave here.
  if (size < kMagicSize)
    return FILE_KIND_UNKNOWN;
  for (const Magic& magic : kMagics)
    if (std::memcmp(bytes, magic.bytes, kMagicSize) == 0)
      return magic.kind;
  return FILE_KIND_UNKNOWN;
}

EngineResult detect_file_kind(const char* path, FileKind* kind) {
  *kind = FILE_KIND_UNKNOWN;
  EngineFile* opened = nullptr;
  EngineResult result = open_read(path, &opened);
  if (result < 0)
    return result;
  EngineFilePtr file(opened);
  return detect_open_file_kind(file.get(), kind);
}

EngineResult detect_open_file_kind(EngineFile* file, FileKind* kind) {
  *kind = FILE_KIND_UNKNOWN;
  std::uint8_t bytes[kMagicSize];
  std::size_t got = 0;
  // After a short read the rest of bytes is unset; got goes along so that it is not compared.
  EngineResult result = file_peek_start(file, bytes, sizeof bytes, &got);
  if (result < 0)
    return result;
  *kind = file_kind_of_bytes(bytes, got);
  return 0;
}

FileKind file_kind_of_extension(const char* path) {
  return find_kind(kExtensions, file_extension(path), equal_ignoring_case);
}

FileKind file_kind_of_option(std::string_view option) {
  return find_kind(kOptions, option, std::equal_to<>{});
}

const char* file_kind_caption(FileKind kind) {
  // FileKind is unsigned, so this one upper bound covers every value outside the table; 7 gives
  // "".
  return kind < sizeof kCaptions / sizeof kCaptions[0] ? kCaptions[kind] : "";
}
