/*
 * Encodes one decoded picture as PNG through libpng. png_write_picture converts it to RGB, sets up
 * the row pointers and libpng's structures, then lets write_rows do the encoding. libpng hands its
 * output to write_bytes, which keeps the first file error in a PngTarget for png_write_picture to
 * read at the end.
 */
#include "console/duvview/png_writer.h"

#include <png.h>

#include "engine/video/duv_picture_rgb.h"

namespace {

// Where libpng's bytes go, and the first file error met.
struct PngTarget {
  EngineFile* file;
  EngineResult result;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  if (target->result >= 0)
    target->result = file_write_all(target->file, data, length);
}

void flush_bytes(png_structp) {}

// libpng reports failures by a long jump out of its calls.
EngineResult write_rows(png_structp png, png_infop info, const DuvPicture& picture,
                        std::vector<png_bytep>& rows) {
  // An error in the libpng calls below returns here with a nonzero value. The caller builds rows,
  // so the jump skips no destructor in this function.
  if (setjmp(png_jmpbuf(png)))
    return ERR_OPERATION_FAILED;
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return 0;
}

} // namespace

EngineResult png_write_picture(EngineFile* file, const DuvPicture& picture) {
  std::vector<std::uint8_t> rgb = picture_to_rgb(picture);
  std::vector<png_bytep> rows(picture.height);
  // Three bytes per pixel and no padding: at width 4, row 2 starts at byte 24.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    rows[y] = rgb.data() + std::size_t{y} * picture.width * 3;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return ERR_OUT_OF_MEMORY;
  }
  PngTarget target{file, 0};
  png_set_write_fn(png, &target, write_bytes, flush_bytes);
  EngineResult r = write_rows(png, info, picture, rows);
  png_destroy_write_struct(&png, &info);
  // A file error goes first: write_bytes does not tell libpng of it, so r may still be 0.
  return target.result < 0 ? target.result : r;
}
