"""Synthesises a floppy drive's noise as a mono WAVE file at 44100 Hz.

    make_seek_clip.py RECIPE OUTPUT

A recipe has one item a line; '#' starts a comment.

    format pcm | ima                 16-bit PCM, or IMA ADPCM in blocks of 505 frames
    frames N                         the clip's length
    loop                             what rings on past the end is heard at the start
    tone  START PITCH DECAY LEVEL    a struck resonance
    noise START PITCH DECAY LEVEL    a burst of noise around that pitch

START and DECAY (the time in which it falls to 1/e) are in milliseconds; LEVEL is out of 32767.
"""

import itertools
import math
import random
import struct
import sys
from pathlib import Path

RATE = 44100
AUDIBLE_DECAYS = 9
NOISE_RESONANCE = 0.82

IMA_BLOCK_BYTES = 256
IMA_BLOCK_FRAMES = 505
IMA_INDEX_CHANGES = (-1, -1, -1, -1, 2, 4, 6, 8)
IMA_STEPS = (
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88,
    97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
    724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660,
    4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818,
    18500, 20350, 22385, 24623, 27086, 29794, 32767,
)
# A clip begins with a bang, for which the smallest step would be far too slow.
IMA_FIRST_INDEX = 55


def tone(angle, _chance):
    return (math.sin(angle * n) for n in itertools.count())


def noise(angle, chance):
    """White noise through a two-pole resonator."""
    last = before = 0.0
    while True:
        excitation = (2 * chance.random() - 1) * 2 * (1 - NOISE_RESONANCE)
        last, before = excitation + NOISE_RESONANCE * (2 * math.cos(angle) * last - NOISE_RESONANCE * before), last
        yield last


def synthesise(parts, frames, loop):
    clip = [0.0] * frames
    chance = random.Random(1)
    for wave, start_ms, pitch, decay_ms, level in parts:
        start = round(start_ms * RATE / 1000)
        decay = decay_ms * RATE / 1000
        samples = wave(2 * math.pi * pitch / RATE, chance)
        for n, sample in zip(range(round(AUDIBLE_DECAYS * decay)), samples):
            if loop or start + n < frames:
                clip[(start + n) % frames] += level * math.exp(-n / decay) * sample
    return [saturate(round(sample)) for sample in clip]


def saturate(sample):
    return max(-32768, min(32767, sample))


def encode_ima(samples):
    data = bytearray()
    index = IMA_FIRST_INDEX
    for at in range(0, len(samples), IMA_BLOCK_FRAMES):
        predictor, *rest = (samples[at:at + IMA_BLOCK_FRAMES] + [0] * IMA_BLOCK_FRAMES)[:IMA_BLOCK_FRAMES]
        data += struct.pack("<hBx", predictor, index)
        nibbles = []
        for sample in rest:
            step = IMA_STEPS[index]
            falls = sample < predictor
            size = min(7, abs(sample - predictor) * 4 // step)
            change = step * (2 * size + 1) >> 3
            predictor = saturate(predictor - change if falls else predictor + change)
            index = max(0, min(len(IMA_STEPS) - 1, index + IMA_INDEX_CHANGES[size]))
            nibbles.append(size | falls << 3)
        data += bytes(low | high << 4 for low, high in zip(nibbles[::2], nibbles[1::2]))
    return bytes(data)


def chunk(name, body):
    return name + struct.pack("<I", len(body)) + body


def pcm_chunks(samples):
    description = struct.pack("<HHIIHH", 0x01, 1, RATE, 2 * RATE, 2, 16)
    return chunk(b"fmt ", description) + chunk(b"data", struct.pack(f"<{len(samples)}h", *samples))


def ima_chunks(samples):
    byte_rate = RATE * IMA_BLOCK_BYTES // IMA_BLOCK_FRAMES
    description = struct.pack("<HHIIHHHH", 0x11, 1, RATE, byte_rate, IMA_BLOCK_BYTES, 4, 2, IMA_BLOCK_FRAMES)
    return (chunk(b"fmt ", description) + chunk(b"fact", struct.pack("<I", len(samples))) +
            chunk(b"data", encode_ima(samples)))


WAVES = {"tone": tone, "noise": noise}
FORMATS = {"pcm": pcm_chunks, "ima": ima_chunks}


def main(recipe, output):
    settings = {}
    parts = []
    for line in Path(recipe).read_text().splitlines():
        match line.partition("#")[0].split():
            case []:
                pass
            case [name, *numbers] if name in WAVES and len(numbers) == 4:
                parts.append((WAVES[name], *map(float, numbers)))
            case ["format" | "frames" as name, value]:
                settings[name] = value
            case ["loop"]:
                settings["loop"] = True
            case _:
                sys.exit(f"{recipe}: cannot read: {line}")
    samples = synthesise(parts, int(settings["frames"]), "loop" in settings)
    Path(output).write_bytes(chunk(b"RIFF", b"WAVE" + FORMATS[settings["format"]](samples)))


if __name__ == "__main__":
    main(*sys.argv[1:])
