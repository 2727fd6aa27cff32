// Decoding of DUV files into 8-bit planar YUV pictures, one frame at a time.
//
// A DUV frame is a flag byte, intra macroblocks without slice headers and a
// frame end code. The decoder reads the file through a window that holds at
// least one whole frame, so memory stays small whatever the file length.
// Bad data ends decoding with ERR_INVALID_DUV_FILE after a line naming the
// frame (counted from 0) and the byte position in the file has been added to
// the pending error text ("frame 3, byte 1234: reason"; "header byte 4:
// reason" for the header); the place in a frame is kept in the decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_file.h"
#include "engine/record.h"
#include "engine/result.h"

// One decoded frame: planes Y, Cb and Cr, each stored row after row without
// gaps. Chroma is half the width; half the height too unless 4:2:2. The
// planes hold every coded row (coded_height is the height rounded up to 32,
// as interlaced sources code macroblock rows in pairs); the picture is the
// first height rows (chroma_height for chroma).
struct DuvPicture {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t coded_height;
  std::uint32_t chroma_width;
  std::uint32_t chroma_height;
  std::vector<std::uint8_t> planes[3];
};

// Where a decoder's bytes come from: up to size bytes into buffer, fewer
// only at the end of the stream; *count says how many came.
using DuvByteSource = EngineResult (*)(void* user, std::uint8_t* buffer, std::size_t size,
                                       std::size_t* count);

// A DuvByteSource over an open EngineFile given as the user value.
EngineResult duv_file_source(void* file, std::uint8_t* buffer, std::size_t size,
                             std::size_t* count);

struct DuvDecoder {
  EngineFilePtr file; // the DUV file, when the decoder reads one
  DuvByteSource source;
  void* source_user;
  std::int64_t file_length; // -1 for a stream whose length shows only at its end
  // From the 16-byte file header.
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t frame_count;
  std::uint32_t header_size; // the header's size field
  int body_only;             // no header: as many frames as the body holds
  int chroma_422;            // 8 blocks per macroblock instead of 6
  std::uint32_t frames_done; // frames decoded or skipped so far
  int after_sequence_end;    // the last item of the body was a sequence end code
  // The reading window: file bytes from window_offset, followed by zero padding.
  std::vector<std::uint8_t> window;
  std::int64_t window_offset;
  std::size_t window_start;  // first byte not yet taken
  std::size_t window_filled; // bytes of the file in the window
  // The intra quantiser matrix in raster order (MPEG's default unless set).
  std::uint8_t intra_matrix[64];
  // Called with the source's user value once a frame's bytes have been read,
  // before it is decoded (null: not called): a source that learns a frame's
  // matrix only with its bytes sets it there. A negative result is returned
  // by read_frame.
  EngineResult (*before_frame)(void* user, DuvDecoder* decoder);
  // Where the last ERR_INVALID_DUV_FILE was found.
  std::uint32_t error_frame;
  std::int64_t error_offset;
};

// Opens a DUV file and checks its header: magic "duvm", a size equal to the
// file length minus 8, width and height multiples of 16 from 16 to 4096.
// chroma_422 selects 4:2:2 pictures (the file does not record the chroma
// format). File errors come back as the engine's file codes.
EngineResult duv_decoder_open(const char* path, int chroma_422, DuvDecoder** out);

// The same over a DUV stream read from a source (a movie's DUV sub-stream):
// its length is unknown beforehand, so the header's size is checked against
// the bytes the stream held once it ends.
EngineResult duv_decoder_open_stream(DuvByteSource source, void* user, int chroma_422,
                                     DuvDecoder** out);

// A bare body of frames without header (what the MPEG-to-DUV transcoder
// writes) of pictures width x height (multiples of 16 from 16 to 4096): its
// frames are counted as they come, and neither a frame count nor a sequence
// end code is required.
EngineResult duv_decoder_open_body(DuvByteSource source, void* user, std::uint32_t width,
                                   std::uint32_t height, int chroma_422, DuvDecoder** out);

// Finds out the chroma format of a DUV file or stream from its first frame
// (the file does not record it), without taking the frame: a frame that is
// bad data as 4:2:0 but good data as 4:2:2 makes the decoder decode 4:2:2;
// else it stays as opened. The pending error text stays as it was: bad data
// is told when the frame is read. 0, or the source's read error.
EngineResult duv_decoder_find_chroma(DuvDecoder* decoder);

// Sets the intra quantiser matrix the following frames are reconstructed
// with (64 values in raster order, none 0).
void duv_decoder_set_intra_matrix(DuvDecoder* decoder, const std::uint8_t matrix[64]);

// Decodes the next frame into picture (sized as needed; a new picture starts
// black, and macroblocks a frame leaves out keep what the picture held). A
// frame whose macroblocks end before the last one of the picture is bad data.
// RESULT_END_OF_FILE once every frame has been read and the body is checked
// to end as the header says.
EngineResult duv_decoder_read_frame(DuvDecoder* decoder, DuvPicture* picture);

// Passes over the next frame without decoding it; results as read_frame.
EngineResult duv_decoder_skip_frame(DuvDecoder* decoder);

// Closes the file and frees the decoder; null is allowed.
void duv_decoder_destroy(DuvDecoder* decoder);

using DuvDecoderPtr = RecordPtr<DuvDecoder, duv_decoder_destroy>;
