// Audio output through SDL, which asks for short pieces; they are cut from the two buffers in turn.

#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace mge::platform {

namespace {

// About this many a second.
constexpr std::uint32_t kPiecesPerSecond = 40;

struct Output {
    SDL_AudioDeviceID device = 0;
    AudioBuffer playing;
    AudioBuffer queued;
    std::size_t position = 0;  // in `playing`
    AudioBufferDone on_done = nullptr;
};

Output output;

// To SDL the piece is bytes, with no alignment promised, so the samples are copied in as bytes.
void SDLCALL fill_piece(void* /*user*/, Uint8* bytes, int size) {
    std::size_t left = static_cast<std::size_t>(size) / sizeof(std::int16_t);
    while (left != 0) {
        const std::size_t count = std::min(left, output.playing.size() - output.position);
        std::memcpy(bytes, &output.playing[output.position], count * sizeof(std::int16_t));
        bytes += count * sizeof(std::int16_t);
        left -= count;
        output.position += count;
        if (output.position == output.playing.size()) {
            output.position = 0;
            std::swap(output.playing, output.queued);
            output.on_done(output.queued);
        }
    }
}

}  // namespace

bool audio_open(std::uint32_t rate, std::array<AudioBuffer, 2> buffers, AudioBufferDone on_done) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    output = {.playing = buffers[0], .queued = buffers[1], .on_done = on_done};

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(std::bit_floor(rate / kPiecesPerSecond));
    wanted.callback = fill_piece;
    // No changes are allowed, so SDL converts to whatever the device needs.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (output.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(output.device, 0);
    return true;
}

void audio_close() {
    if (output.device != 0) {
        SDL_CloseAudioDevice(output.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        output = {};
    }
}

}  // namespace mge::platform
