// The whole machine with a sound board of the test's choice.

#pragma once

#include <gmock/gmock.h>

#include "core/settings/settings.h"
#include "sound/boards/sound_board.h"
#include "support/audio.h"
#include "support/port_script.h"
#include "support/rig.h"
#include "support/wav.h"

namespace mge::test {

using Board = SoundBoardType;

constexpr u16 kAllRates[] = {11025, 22050, 44100};

class SoundRig : public Rig {
public:
    // With the configuration as the test left it otherwise. The machine is then bare and silent.
    void install(Board board, u16 rate = 44100) {
        machine_config.sound_board = static_cast<u8>(board);
        machine_config.sample_rate = rate;
        machine_config.latency_ms = 100;
        power_on();
    }

    // What is heard from the start of the script on.
    Recording hear(const PortScript& script, double seconds, const PortScript& on_interrupt = {}) {
        start_code(script.program(on_interrupt));
        return record_audio(*this, seconds);
    }

    // What is heard once the script has ended.
    Recording hear_after(const PortScript& script, double seconds = 0.4) {
        script.run(*this);
        return record_audio(*this, seconds);
    }

    // The bass drum becomes half a second of a sine wave.
    void put_bass_drum(double hz, double amplitude) const {
        dir.put("2608_bd.wav", pcm16_wav(sine_wave(hz, amplitude, 32000, 16000), 32000).image());
    }
};

// One channel of a recording sounds this pitch, and the other the same or nothing.
enum class Side { Left, Right, Both };

inline void expect_tone(const Recording& heard, Side side, double hz, double tolerance = 0.2) {
    EXPECT_NEAR((side == Side::Right ? heard.right : heard.left).pitch(), hz, tolerance);
    if (side == Side::Both) {
        EXPECT_TRUE(heard.left.samples == heard.right.samples);
    } else {
        EXPECT_EQ((side == Side::Right ? heard.left : heard.right).peak(), 0);
    }
}

}  // namespace mge::test
