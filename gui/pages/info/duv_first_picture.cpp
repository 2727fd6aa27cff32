/*
 * Opens a decoder, finds the chroma format and decodes one frame, each step running only while the
 * result is still 0. On any other result the picture is left untouched.
 */
#include "gui/pages/info/duv_first_picture.h"

#include "engine/error_text.h"
#include "engine/video/duv_decoder.h"
#include "engine/video/duv_picture_rgb.h"

EngineResult read_first_duv_picture(const char* path, RgbPicture* picture, std::string* detail) {
  DuvDecoder* opened = nullptr;
  EngineResult r = duv_decoder_open(path, 0, &opened);
  DuvDecoderPtr decoder(opened);
  DuvPicture decoded;
  if (r == 0)
    r = duv_decoder_find_chroma(decoder.get());
  if (r == 0)
    r = duv_decoder_read_frame(decoder.get(), &decoded);
  if (r == 0) {
    picture->width = decoded.width;
    picture->height = decoded.height;
    picture->rgb = picture_to_rgb(decoded);
  }
  *detail = error_text_take();
  // detail was taken on success as well.
  return r;
}
