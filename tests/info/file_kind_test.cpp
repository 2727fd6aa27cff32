/*
 * Checks the ways a file kind is found: from the first bytes of a file, from the extension of its
 * name and from the name of a command option, and then the caption that belongs to each kind. The
 * byte cases are a table run as a parameterized test that writes each start to a scratch file; the
 * others loop over pairs or compare directly. The three lookups differ in strictness, as content
 * and options must match exactly while extensions ignore case. Whatever is not recognised gives
 * FILE_KIND_UNKNOWN, which is not an error in itself.
 */
#include <gtest/gtest.h>
#include <string>

#include "engine/info/file_kind.h"
#include "tests/support/files.h"

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BytesCase {
  const char* name;
  Bytes start;
  FileKind kind;
};

class DetectFileKind : public ::testing::TestWithParam<BytesCase> {};

TEST_P(DetectFileKind, ByTheFirstFourBytes) {
  ScratchDir dir;
  // The name's extension must not matter: it says WAV whatever the content.
  const std::string path = dir.file("x.wav");
  Bytes content = GetParam().start;
  // Two more bytes follow the start, so that the match is made on a longer file.
  content.insert(content.end(), {0x12, 0x34});
  // Short starts are written without the extra bytes, or the three-byte case would become a file
  // of five and the empty one a file of two.
  if (GetParam().start.size() < 4)
    content = GetParam().start;
  write_bytes(path, content);
  // Starts as WAVE, which also fits the extension, so a result left unset or taken from the name
  // fails in every row but the WAVE one.
  FileKind kind = FILE_KIND_WAVE;
  EXPECT_EQ(detect_file_kind(path.c_str(), &kind), 0);
  EXPECT_EQ(kind, GetParam().kind);
}

const BytesCase kBytesCases[] = {
    {"Ads", {'K', 'W', 'h', 'd'}, FILE_KIND_ADS},
    {"Duv", {'d', 'u', 'v', 'm'}, FILE_KIND_DUV},
    {"Zms", {0x00, 0x00, 0x01, 0xBA}, FILE_KIND_ZMS},
    {"Wave", {'R', 'I', 'F', 'F'}, FILE_KIND_WAVE},
    {"Aiff", {'F', 'O', 'R', 'M'}, FILE_KIND_AIFF},
    {"MpegVideo", {0x00, 0x00, 0x01, 0xB3}, FILE_KIND_MPEG_VIDEO},
    {"GopHeaderFirst", {0x00, 0x00, 0x01, 0xB8}, FILE_KIND_UNKNOWN},
    {"LeadingZeroByte", {0x00, 0x00, 0x00, 0x01}, FILE_KIND_UNKNOWN},
    {"LowerCaseRiff", {'r', 'i', 'f', 'f'}, FILE_KIND_UNKNOWN},
    {"ThreeBytes", {'K', 'W', 'h'}, FILE_KIND_UNKNOWN},
    {"Empty", {}, FILE_KIND_UNKNOWN},
};
INSTANTIATE_TEST_SUITE_P(FileKind, DetectFileKind, ::testing::ValuesIn(kBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The kind starts as ADS, like the extension, to show that a failed open still overwrites it.
TEST(FileKind, MissingFileIsAnErrorAndUnknown) {
  ScratchDir dir;
  FileKind kind = FILE_KIND_ADS;
  EXPECT_EQ(detect_file_kind(dir.file("none.ads").c_str(), &kind), ERR_FILE_NOT_EXIST);
  EXPECT_EQ(kind, FILE_KIND_UNKNOWN);
}

// What follows the last dot decides, so movie.part.zms is a ZMS. A name without a dot counts as an
// extension as a whole, while a dot in a folder name does not count.
TEST(FileKind, ByExtensionWithoutRegardToCase) {
  const std::pair<const char*, FileKind> cases[] = {
      {"a.ads", FILE_KIND_ADS},
      {"b.WAV", FILE_KIND_WAVE},
      {"c.aif", FILE_KIND_AIFF},
      {"d.AiFf", FILE_KIND_AIFF},
      {"e.duv", FILE_KIND_DUV},
      {"f.M2V", FILE_KIND_MPEG_VIDEO},
      {"g.zms", FILE_KIND_ZMS},
      {"h.txt", FILE_KIND_UNKNOWN},
      {"zms", FILE_KIND_ZMS},
      {"dir.wav/name", FILE_KIND_UNKNOWN},
      {"movie.part.zms", FILE_KIND_ZMS},
      {"i.wave", FILE_KIND_UNKNOWN},
  };
  for (auto [path, kind] : cases)
    EXPECT_EQ(file_kind_of_extension(path), kind) << path;
}

// Options differ from extensions: case matters, wave is valid and wav is not, and a shortened form
// such as v is not completed.
TEST(FileKind, ByOptionExactly) {
  const std::pair<const char*, FileKind> cases[] = {
      {"ads", FILE_KIND_ADS},     {"wave", FILE_KIND_WAVE},        {"aiff", FILE_KIND_AIFF},
      {"duv", FILE_KIND_DUV},     {"video", FILE_KIND_MPEG_VIDEO}, {"zms", FILE_KIND_ZMS},
      {"ZMS", FILE_KIND_UNKNOWN}, {"wav", FILE_KIND_UNKNOWN},      {"m2v", FILE_KIND_UNKNOWN},
      {"v", FILE_KIND_UNKNOWN},
  };
  for (auto [option, kind] : cases)
    EXPECT_EQ(file_kind_of_option(option), kind) << option;
}

TEST(FileKind, Captions) {
  EXPECT_STREQ(file_kind_caption(FILE_KIND_ADS), "check HEK streaming (ads) file");
  EXPECT_STREQ(file_kind_caption(FILE_KIND_DUV), "check duv streaming (duv) file");
  EXPECT_STREQ(file_kind_caption(FILE_KIND_MPEG_VIDEO), "check MPEG video (m2v) file");
  EXPECT_STREQ(file_kind_caption(FILE_KIND_ZMS), "check MPEG2 program stream (zms) file");
  EXPECT_STREQ(file_kind_caption(FILE_KIND_WAVE), "check wave file");
  EXPECT_STREQ(file_kind_caption(FILE_KIND_AIFF), "check aiff file");
  // An unknown kind gives an empty string and not a null pointer, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(file_kind_caption(FILE_KIND_UNKNOWN), "");
}

} // namespace
