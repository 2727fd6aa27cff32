#!/usr/bin/python3
"""Compares a 16-bit WAV that went through the 4-bit ADPCM codec with its source.

    scripts/round_trip_check.py SOURCE.wav RESULT.wav FLOOR_DB

The console's ADS encoder starts every channel with one block of silence and
fills the last group of samples up to a whole block, 28 samples a block, so
RESULT must hold 28 + SOURCE's frames rounded up to 28, with the same rate
and channels. The signal-to-noise ratio of each channel is measured over
SOURCE's frames, RESULT read from after its leading block. Prints the
figures; exits 1 when a length, the rate or the channels differ or a
channel's ratio is not above FLOOR_DB.
"""
import sys
import wave

import numpy as np

BLOCK = 28


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit PCM")
        channels, rate = w.getnchannels(), w.getframerate()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return samples.reshape(-1, channels).astype(np.float64), rate


def snr_db(reference, got):
    noise = np.sum((reference - got) ** 2)
    return 10 * np.log10(np.sum(reference**2) / max(noise, 1.0))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, source_rate = read_wav(sys.argv[1])
    result, result_rate = read_wav(sys.argv[2])
    floor = float(sys.argv[3])
    frames = len(source)
    expected = BLOCK + (frames + BLOCK - 1) // BLOCK * BLOCK
    ok = source_rate == result_rate and source.shape[1] == result.shape[1]
    print(f"source   {frames} frames, {source.shape[1]} channels, {source_rate} Hz")
    print(f"result   {len(result)} frames, {result.shape[1]} channels, {result_rate} Hz")
    print(f"expected {expected} frames: one silent block ({BLOCK}) + {frames} filled up to "
          f"{expected - BLOCK} ({(expected - BLOCK) // BLOCK} blocks of {BLOCK})")
    ok = ok and len(result) == expected
    if ok:
        sound = result[BLOCK : BLOCK + frames]
        for channel in range(source.shape[1]):
            snr = snr_db(source[:, channel], sound[:, channel])
            print(f"channel {channel + 1}: SNR {snr:.2f} dB (floor {floor:g} dB)")
            ok = ok and snr > floor
    print("round trip: " + ("PASS" if ok else "FAIL"))
    sys.exit(0 if ok else 1)


main()
