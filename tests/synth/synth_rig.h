// A tone bank from files in a folder of its own, and a synthesizer without the machine.

#pragma once

#include <gmock/gmock.h>

#include "base/host_file.h"
#include "support/audio.h"
#include "support/patches.h"
#include "synth/midi_synth.h"

namespace mge::test {

class SynthRig {
public:
    SynthRig() { hf_set_program_dir(internal_path(dir / "program")); }

    // From the files that are there.
    void load(u32 rate = 44100) {
        bank = tonebank_create(rate);
        tonebank_load_all(*bank);
        synth = midisynth_create(*bank);
    }

    void load_config(std::string_view text, u32 rate = 44100) {
        dir.put("timidity.cfg", text);
        load(rate);
    }

    // As program 0. Null when the patch is refused.
    const Gf1Instrument* load_patch(const Bytes& patch, const std::string& options = "") {
        dir.put("patch.pat", patch);
        load_config("bank 0\n0 patch " + options);
        return bank->tones.instruments[0].get();
    }

    void send(std::initializer_list<std::array<u8, 3>> messages) {
        for (const auto& [status, first, second] : messages) {
            midisynth_short_message(*synth, midi::short_message(status, first, second));
        }
    }

    // In blocks of the given length.
    Recording render(std::size_t frames, std::size_t block = 512) {
        std::vector<s16> samples(2 * frames);
        for (std::size_t done = 0; done < frames; done += block) {
            pcm_pack_stereo16(std::span(samples).subspan(2 * done),
                              midisynth_render(*synth, std::min(block, frames - done)));
        }
        return Recording::from_samples(samples, bank->rate);
    }

    // A fifth of a second, once attacks and releases are over.
    Recording settled() {
        render(bank->rate / 20);
        return render(bank->rate / 5);
    }

    // By voice.
    [[nodiscard]] std::vector<int> notes_in(VoiceState state) const {
        std::vector<int> notes;
        for (const SynthVoice& voice : synth->voices) {
            if (voice.state == state) {
                notes.push_back(voice.note);
            }
        }
        return notes;
    }

    TempDir dir;
    ToneBankPtr bank;
    MidiSynthPtr synth;
};

}  // namespace mge::test
