#include "machine/sound_setup.h"

#include "core/host.h"
#include "core/settings/config.h"
#include "sound/boards/amd98.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/beeper.h"
#include "sound/generators/codec.h"
#include "sound/generators/fm.h"
#include "sound/generators/pcm86.h"
#include "sound/generators/psg.h"
#include "sound/generators/rhythm.h"
#include "sound/generators/tone_generator.h"
#include "sound/stream/sound_stream.h"
#include "storage/seek_sound.h"

namespace mge {

namespace {

// 0 is no sound.
u32 output_rate(u32 wish) {
    return wish == 11025 || wish == 22050 || wish == 44100 ? wish : 0;
}

}  // namespace

void machine_open_sound() {
    const MachineConfig& config = machine_config;
    const u32 heard_rate = output_rate(config.sample_rate);
    snd_create(heard_rate, config.latency_ms);
    // Without output the generators still run at some rate, so that a guest sees its samples end.
    const u32 rate = heard_rate != 0 ? heard_rate : kUnheardRate;
    seeksnd_init(rate);
    buzz_set_rate(rate);
    buzz_set_volume(config.beep_volume);
    tgen_init(rate);
    tgen_set_volume(config.board14_volumes);
    fm_init(rate);
    fm_set_volume(config.fm_volume);
    psg_init(rate);
    psg_set_volume(config.psg_volume);
    rhy_init(rate);
    rhy_set_volume(config.rhythm_volume);
    adp_set_rate(rate);
    adp_set_volume(config.adpcm_volume);
    p86_set_rate(rate);
    p86_set_volume(config.pcm_volume);
    codec_set_rate(rate);
    amd_init(rate);
}

void machine_close_sound() {
    hostsnd_mute(MuteReason::Busy);
    // The stream goes first, so that the audio thread is out of the samples before they are freed.
    snd_destroy();
    amd_free_samples();
    rhy_free_samples();
    buzz_shutdown();
    seeksnd_free();
}

}  // namespace mge
