// The pitches that the 86 board's OPNA plays, for the tests that hear it under the DOS, and the score of the
// music driver of tests/guest/dos_music_tsr.asm.
//
//     EXPECT_NEAR(left.pitch(), fm_hz(4, 1038), 2);   // block 4, F-number 1038: A4

#pragma once

namespace mge::test {

// The chip runs at 7.9872 MHz: FM makes a sample in 144 clocks, and the SSG's tone counts a 64th of the clock
// over its period. The 26K's OPN runs at half the clock with dividers of half the size, to the same pitches.
inline constexpr double kOpnaClock = 7987200;
inline constexpr double kOpnaFmRate = kOpnaClock / 144;

// An FM channel of the block (0-7) and F-number (11 bits).
constexpr double fm_hz(int block, int fnum) {
    return fnum * (block > 0 ? double(1 << (block - 1)) : 0.5) * kOpnaFmRate / (1 << 20);
}
// An SSG channel of the tone period (12 bits).
constexpr double ssg_hz(int period) {
    return kOpnaClock / 64 / period;
}

// The driver's eight notes, FM and SSG in turn, played round and round: a note every step, of kMusicNote
// seconds, on its tick of timer B at 221.
inline constexpr double kMusicScore[] = {fm_hz(4, 1038), ssg_hz(284), fm_hz(4, 654),  ssg_hz(200),
                                         fm_hz(5, 800),  ssg_hz(500), fm_hz(3, 1000), ssg_hz(150)};
inline constexpr double kMusicTick = 35 * 288e-6;
inline constexpr double kMusicNote = 24 * kMusicTick;
inline constexpr double kMusicStep = 30 * kMusicTick;

}  // namespace mge::test
