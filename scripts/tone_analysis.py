#!/usr/bin/python3
"""Measures the tone in one channel of a 16-bit WAV recording.

    scripts/tone_analysis.py FILE.wav [CHANNEL]

CHANNEL counts from 1 (default 1). Prints four lines:
    frequency HZ      the strongest frequency between the tone's first and last sample
    duration S        from the first to the last sample above a quarter of the peak
    gaps N            stretches inside the tone quieter than that for over 2 ms
    longest_gap S
Silence before and after the tone is ignored. Meant for steady sine tones
above 250 Hz, whose own dips below a quarter of the peak last well under 2 ms.
"""
import sys
import wave

import numpy as np

GAP_SECONDS = 0.002


def read_channel(path, channel):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit PCM")
        channels, rate = w.getnchannels(), w.getframerate()
        if not 1 <= channel <= channels:
            sys.exit(f"{path}: no channel {channel}")
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return frames.reshape(-1, channels)[:, channel - 1].astype(np.float64), rate


def dominant_frequency(x, rate):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum[1:])) + 1
    if 1 <= k < len(spectrum) - 1:
        # Parabola through the log magnitudes around the peak bin.
        a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-12)
        k += 0.5 * (a - c) / (a - 2 * b + c)
    return k * rate / len(x)


def quiet_runs(loud):
    """Lengths in samples of the runs of False in a boolean array."""
    edges = np.diff(np.concatenate(([1], loud.astype(np.int8), [1])))
    starts, ends = np.flatnonzero(edges == -1), np.flatnonzero(edges == 1)
    return ends - starts


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    x, rate = read_channel(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 1)
    peak = np.max(np.abs(x)) if len(x) else 0.0
    if peak == 0:
        print("frequency 0\nduration 0\ngaps 0\nlongest_gap 0")
        return
    loud = np.abs(x) > peak / 4
    first, last = np.flatnonzero(loud)[[0, -1]]
    tone = x[first : last + 1]
    runs = quiet_runs(loud[first : last + 1])
    gaps = runs[runs > GAP_SECONDS * rate]
    print(f"frequency {dominant_frequency(tone, rate):.3f}")
    print(f"duration {len(tone) / rate:.4f}")
    print(f"gaps {len(gaps)}")
    print(f"longest_gap {(gaps.max() if len(gaps) else 0) / rate:.4f}")


main()
