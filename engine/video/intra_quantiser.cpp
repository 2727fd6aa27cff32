/*
 * Matrices stay in raster order until intra_requantiser_set copies their weights into scan order,
 * so intra_requantise needs just a lookup per coefficient; the copy must be set again when the
 * matrices, scan or chroma format change.
 */
#include "engine/video/intra_quantiser.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

void intra_matrices_default(IntraMatrices* m) {
  for (auto& weights : m->weights)
    std::copy(std::begin(kDefaultIntraMatrix), std::end(kDefaultIntraMatrix), weights);
}

void intra_matrices_load(IntraMatrices* m, int kind, const std::uint8_t coded[64]) {
  // The zigzag order applies here even when the picture's blocks use the alternate scan.
  for (int i = 0; i < 64; ++i)
    m->weights[kind][kZigzagScan[i]] = coded[i];
}

bool intra_matrices_are_default(const IntraMatrices& m, std::uint32_t chroma_format) {
  const int kinds = chroma_format == 1 ? 1 : 2;
  for (int kind = 0; kind < kinds; ++kind)
    if (!std::equal(std::begin(kDefaultIntraMatrix), std::end(kDefaultIntraMatrix),
                    m.weights[kind]))
      return false;
  return true;
}

void intra_requantiser_set(IntraRequantiser* q, const IntraMatrices& m, std::uint32_t chroma_format,
                           bool alternate_scan, bool mpeg1) {
  const std::uint8_t* scan = alternate_scan ? kAlternateScan : kZigzagScan;
  const int chroma = chroma_format == 1 ? 0 : 1;
  for (int n = 0; n < 64; ++n) {
    q->stream[0][n] = m.weights[0][scan[n]];
    q->stream[1][n] = m.weights[chroma][scan[n]];
    q->standard[n] = kDefaultIntraMatrix[scan[n]];
  }
  q->largest_level = mpeg1 ? 255 : 2047;
}

int intra_requantise(const IntraRequantiser& q, int component, int position, int level) {
  const int stream = q.stream[component != 0][position];
  const int standard = q.standard[position];
  // Adding standard before dividing by twice it rounds halves away from zero, the sign being
  // restored afterwards: level -3 with weights 8 and 16 gives (48 + 16) / 32 = 2, so -2. A stream
  // weight above the default raises levels, hence the clip.
  const int magnitude =
      std::min((2 * std::abs(level) * stream + standard) / (2 * standard), q.largest_level);
  return level < 0 ? -magnitude : magnitude;
}
