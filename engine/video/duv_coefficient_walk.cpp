/*
 * Works out, for every value of the next 14 or 12 bits, how many bits of whole coefficient codes
 * they hold, so the walks can pass several codes per lookup.
 */
#include "engine/video/duv_coefficient_walk.h"

namespace {

template <int IndexBits> RunTable<IndexBits> make_code_runs(DctTable table) {
  RunTable<IndexBits> runs{};
  for (std::uint32_t index = 0; index < runs.size(); ++index) {
    const std::uint32_t window = index << (32 - IndexBits);
    int used = 0;
    bool ends_block = false;
    for (;;) {
      const DctMatch m = vlc_dct_coefficient(table, window << used);
      const int n = m.kind == DctCodeKind::coefficient ? m.length + 1 : m.length;
      const bool fits = used + n <= IndexBits;
      // Bits below the index are filler zeros, not stream bits, so a match that reaches into them
      // is dropped.
      if (!fits || (m.kind != DctCodeKind::coefficient && m.kind != DctCodeKind::end_of_block))
        break;
      used += n;
      if (m.kind == DctCodeKind::end_of_block) {
        ends_block = true;
        break;
      }
    }
    // Two 3-bit codes and a 2-bit end_of_block give 8 | 0x80 = 0x88.
    runs[index] = static_cast<std::uint8_t>(used | (ends_block ? kRunEndsBlock : 0));
  }
  return runs;
}

template <int IndexBits> const RunTable<IndexBits>& runs_of(DctTable table) {
  // The first call for either table builds both.
  static const RunTable<IndexBits> zero = make_code_runs<IndexBits>(DctTable::zero);
  static const RunTable<IndexBits> one = make_code_runs<IndexBits>(DctTable::one);
  return table == DctTable::zero ? zero : one;
}

} // namespace

const CodeRunTable& code_runs(DctTable table) { return runs_of<kRunIndexBits>(table); }

const TailRunTable& tail_code_runs(DctTable table) { return runs_of<kTailRunIndexBits>(table); }
