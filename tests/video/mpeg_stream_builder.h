// Builders of small MPEG video streams for the converter tests: the header
// syntax of ISO/IEC 13818-2 (and 11172-2), intra pictures described
// macroblock by macroblock, and the DUV frame the converter must make of
// such a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/video/vlc_tables.h"
#include "tests/duvview/duv_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/files.h"

// The coding choices of a test stream.
struct StreamParams {
  int width = 32;
  int height = 16;
  bool mpeg1 = false;
  int chroma_format = 1;
  int dc_precision = 0; // intra_dc_precision
  int picture_type = 1;
  bool progressive_sequence = true;
  // Intra matrices in zigzag order (empty: not loaded): in the sequence
  // header, and the chroma intra matrix in a quant matrix extension of
  // every picture.
  std::vector<int> intra_matrix;
  std::vector<int> chroma_intra_matrix;
  bool frame_pred_frame_dct = true;
  bool concealment_vectors = false;
  bool intra_vlc_format = false;
  bool alternate_scan = false;
  bool q_scale_type = false;
};

struct TestBlock {
  int dc_difference; // as coded in the source
  std::string ac;    // coefficient codes with their signs, and end_of_block
};

struct TestMacroblock {
  int increment = 1;
  int quantiser = -1; // coded macroblock_type 01 with this quantiser_scale_code; -1: type 1
  int dct_type = 0;   // written when the picture carries dct_type
  int stuffing = 0;   // macroblock_stuffing codes ahead (MPEG-1)
  int escapes = 0;    // macroblock_escape codes ahead
  std::vector<TestBlock> blocks;
};

struct TestSlice {
  int row = 0;
  int quantiser = 1;
  std::vector<TestMacroblock> macroblocks;
};

inline int component_of_block(int i) { return i < 4 ? 0 : 1 + i % 2; }

// A matrix's load flag and, when loaded, its 64 values.
inline void put_matrix(BitWriter& w, const std::vector<int>& matrix) {
  w.put(!matrix.empty(), 1);
  for (int value : matrix)
    w.put(static_cast<std::uint32_t>(value), 8);
}

inline void put_sequence_header(BitWriter& w, const StreamParams& p) {
  w.start_code(0xB3);
  w.put(static_cast<std::uint32_t>(p.width), 12);
  w.put(static_cast<std::uint32_t>(p.height), 12);
  w.put(1, 4);        // aspect_ratio_information
  w.put(3, 4);        // frame_rate_code
  w.put(0x3FFFF, 18); // bit_rate_value
  w.put(1, 1);        // marker_bit
  w.put(20, 10);      // vbv_buffer_size_value
  w.put(0, 1);        // constrained_parameters_flag
  put_matrix(w, p.intra_matrix);
  w.put(0, 1); // no non-intra matrix
}

inline void put_sequence_extension(BitWriter& w, const StreamParams& p) {
  w.start_code(0xB5);
  w.put(1, 4);
  w.put(0x48, 8);
  w.put(p.progressive_sequence, 1);
  w.put(static_cast<std::uint32_t>(p.chroma_format), 2);
  w.put(0, 4); // size extensions
  w.put(0, 12);
  w.put(1, 1);
  w.put(0, 8);
  w.put(0, 1);
  w.put(0, 7);
}

inline void put_picture_headers(BitWriter& w, const StreamParams& p) {
  w.start_code(0xB8);
  w.put(0, 25);
  w.put(1, 1);
  w.put(0, 1);
  w.start_code(0x00);
  w.put(0, 10);
  w.put(static_cast<std::uint32_t>(p.picture_type), 3);
  w.put(0xFFFF, 16);
  if (p.picture_type == 2)
    w.put(0b0111, 4); // full_pel_forward_vector, forward_f_code
  w.put(0, 1);        // extra_bit_picture
  if (p.mpeg1)
    return;
  w.start_code(0xB5);
  w.put(8, 4);
  w.put(0x11FF, 16); // f_codes: concealment vectors without residuals
  w.put(static_cast<std::uint32_t>(p.dc_precision), 2);
  w.put(3, 2); // frame picture
  w.put(1, 1); // top_field_first
  w.put(p.frame_pred_frame_dct, 1);
  w.put(p.concealment_vectors, 1);
  w.put(p.q_scale_type, 1);
  w.put(p.intra_vlc_format, 1);
  w.put(p.alternate_scan, 1);
  w.put(0, 1); // repeat_first_field
  w.put(1, 1); // chroma_420_type
  w.put(1, 1); // progressive_frame
  w.put(0, 1); // composite_display_flag
  if (p.chroma_intra_matrix.empty())
    return;
  w.start_code(0xB5);
  w.put(3, 4); // quant matrix extension
  w.put(0, 1); // intra matrix kept
  w.put(0, 1); // non-intra matrix kept
  put_matrix(w, p.chroma_intra_matrix);
  w.put(0, 1); // chroma non-intra matrix kept
}

// One picture of the slices, as MPEG source syntax.
inline void put_picture(BitWriter& w, const StreamParams& p, const std::vector<TestSlice>& slices) {
  put_picture_headers(w, p);
  for (const TestSlice& s : slices) {
    w.start_code(static_cast<std::uint8_t>(s.row + 1));
    w.put(static_cast<std::uint32_t>(s.quantiser), 5);
    w.put(0, 1); // extra_bit_slice
    for (const TestMacroblock& m : s.macroblocks) {
      for (int i = 0; i < m.stuffing; ++i)
        w.put(kMacroblockStuffing);
      for (int i = 0; i < m.escapes; ++i)
        w.put(kMacroblockEscape);
      w.put(vlc_address_increment_code(m.increment));
      w.put(vlc_macroblock_type_intra_code(m.quantiser >= 0 ? kMacroblockIntraQuantiser
                                                            : kMacroblockIntra));
      if (!p.mpeg1 && !p.frame_pred_frame_dct)
        w.put(static_cast<std::uint32_t>(m.dct_type), 1);
      if (m.quantiser >= 0)
        w.put(static_cast<std::uint32_t>(m.quantiser), 5);
      if (p.concealment_vectors)
        w.put_text("0000 0101 11 011 1"); // motion codes -8 and -1, marker_bit
      for (std::size_t i = 0; i < m.blocks.size(); ++i) {
        const int d = m.blocks[i].dc_difference;
        put_dc(w, component_of_block(static_cast<int>(i)), d);
        w.put_text(m.blocks[i].ac);
      }
    }
  }
}

// The DUV frame the converter makes of the picture, by the rules of the
// format: no slice headers, the first macroblock without increment, every
// slice's first macroblock with type 01 and its quantiser, and the DC values
// of a slice's first macroblock coded against the running predictors.
inline void put_duv_frame(BitWriter& w, const StreamParams& p,
                          const std::vector<TestSlice>& slices) {
  const bool dct_type = !p.mpeg1 && !p.frame_pred_frame_dct;
  w.put((p.mpeg1 ? 0x80 : 0) | (p.q_scale_type ? 0x40 : 0) | (p.intra_vlc_format ? 0x20 : 0) |
            (p.alternate_scan ? 0x10 : 0) | (dct_type ? 0x04 : 0) | p.dc_precision,
        8);
  const int reset = 128 << p.dc_precision;
  const int largest = (1 << (8 + p.dc_precision)) - 1;
  int predictor[3] = {reset, reset, reset};
  bool first_of_frame = true;
  for (std::size_t si = 0; si < slices.size(); ++si) {
    bool first_of_slice = true;
    for (const TestMacroblock& m : slices[si].macroblocks) {
      if (!first_of_frame)
        w.put(vlc_address_increment_code(m.increment));
      const bool quantiser = m.quantiser >= 0 || first_of_slice;
      w.put(
          vlc_macroblock_type_intra_code(quantiser ? kMacroblockIntraQuantiser : kMacroblockIntra));
      if (dct_type)
        w.put(static_cast<std::uint32_t>(m.dct_type), 1);
      if (quantiser)
        w.put(static_cast<std::uint32_t>(m.quantiser >= 0 ? m.quantiser : slices[si].quantiser), 5);
      bool rebased[3] = {};
      for (std::size_t i = 0; i < m.blocks.size(); ++i) {
        const int c = component_of_block(static_cast<int>(i));
        int value = predictor[c] + m.blocks[i].dc_difference;
        if (first_of_slice && si > 0 && !rebased[c])
          value = reset + m.blocks[i].dc_difference;
        rebased[c] = true;
        value = value < 0 ? 0 : (value > largest ? largest : value);
        put_dc(w, c, value - predictor[c]);
        predictor[c] = value;
        w.put_text(m.blocks[i].ac);
      }
      first_of_frame = false;
      first_of_slice = false;
    }
  }
  w.start_code(0xB0);
}

// Six blocks with the given DC differences and one coefficient each (table zero).
inline std::vector<TestBlock> six_blocks(std::vector<int> dc, const std::string& ac = "011 0 10") {
  std::vector<TestBlock> blocks;
  for (int d : dc)
    blocks.push_back({d, ac});
  return blocks;
}
