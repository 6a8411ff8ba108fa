// Feeds the file readers. An input chooses a valid file, damages it, has it loaded, and then uses whatever
// came of that.

#include "base/host_file.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "firmware/rom_layout.h"
#include "frontend/dialogs/dialogs.h"
#include "frontend/host/app_menu.h"
#include "frontend/host/config_file.h"
#include "frontend/host/frame_batches.h"
#include "frontend/ui/dialog.h"
#include "fuzz/samples.h"
#include "fuzz/session.h"
#include "fuzz/state_damage.h"
#include "machine/machine.h"
#include "machine/statefile/state_file.h"
#include "sound/stream/wav_reader.h"
#include "storage/disk_binding.h"
#include "storage/sxsi.h"
#include "support/disk_images.h"
#include "support/stylus.h"

namespace mge::fuzz {

namespace {

void floppy(Session& session, Input& in) {
    using enum FloppyTypeCode;
    const std::string path = install_damaged(in.pick(floppy_samples()), in);
    // One time in sixteen the type is forced, so that a file of one format is also read as
    // another.
    const FloppyTypeCode type = in.one_in(16) ? in.pick({D88, Fdi, Headerless}) : ByExtension;
    session.start();
    diskbind_insert_fdd(0, path, type);
    if (in.one_in(8)) {
        diskbind_insert_fdd(1, path, type);  // each drive then changes the file behind the other's back
    }
    session.play(Topic::Floppy);
}

void use_sectors(u8 device, Input& in) {
    for (u32 count = in.below(8); count > 0; --count) {
        // Either any number or one by the disk's end: with small() at 0 it is the first sector
        // past the last, with 1 the last itself.
        const u32 sector =
            in.one_in(2) ? in.size() : sxsi_get_device(device)->geometry.total_sectors - in.small();
        // The length need not be a whole number of sectors and may be 0.
        Bytes buffer(in.number());
        sxsi_read_sectors(device, sector, buffer);
        sxsi_write_sectors(device, sector, buffer);
        sxsi_format_track(device, sector);
        sxsi_close_files();
    }
}

void hard_disk(Session& session, Input& in) {
    // This goes into the configuration before the start, while a floppy or a CD is put in
    // afterwards.
    machine_config.hard_disks[0].assign(install_damaged(in.pick(hard_disk_samples()), in));
    session.start();
    use_sectors(0, in);
    session.play(Topic::HardDisk, 2);
}

void cd(Session& session, Input& in) {
    const u8 device = in.pick({2, 0});
    // All are put there whole first, so that whatever one file refers to in another is found. The
    // damage comes after, where no valid copy can replace it.
    std::ranges::for_each(cd_samples(), install);
    const std::string path = install_damaged(in.pick(cd_samples()), in);
    session.start();
    sxsi_set_kind(device, SxsiDeviceKind::CdRom);
    sxsi_open_image(device, path);
    use_sectors(device, in);
    session.play(Topic::HardDisk, 1);
}

// The valid file is that of a machine which has been at work.
void state(Session& session, Input& in) {
    using enum Topic;
    const Path path = hf_program_path("program.sav");
    const Topic topic = in.pick({Screen, Screen, Drawing, Drawing, Lio, Fm, Pcm, Pcm, Pcm, Midi, Midi, Floppy,
                                 Floppy, HardDisk, Devices, Devices, Bios});
    session.choose_machine();
    if (topic == Pcm) {
        machine_config.sound_board = in.pick({0x14, 0x08});  // between them they have every kind
    }
    session.start();
    session.insert_floppies();
    session.play(topic, 1);
    if (!snap_save(path)) {
        return;  // the disk was full
    }
    Bytes file = file_contents(path);
    // One file in five is damaged as a whole, like any other sample; in the rest strain_sections
    // works on the contents and is told the topic.
    if (in.one_in(5)) {
        install_damaged(state_sample("program.sav", std::move(file)), in);
    } else {
        strain_sections(file, topic, in);
        put_file(path, share(std::move(file)));
    }

    // The machine that wrote the file must be gone, or a load that restored too little would not
    // show.
    machine_reset();
    std::array<char, 256> report{};
    // A disk image that has changed since the save is no bar to loading, so that bit is masked
    // out; any other one ends the input here.
    if ((snap_check(path, report) & ~kSnapImageChanged) != 0) {
        return;
    }
    // Loading can fail although the check passed, and the reset then clears away whatever was
    // restored by half.
    if (snap_load(path) != kSnapOk) {
        machine_reset();
        return;
    }
    if (in.one_in(2)) {
        session.watch_and_listen();  // the guest that was saved goes on
    }
    session.opens_devices = in.one_in(4);
    session.play(topic, 3);
    session.watch_and_listen();
    // What a damaged file has left in the machine has to go through a save as well; the result
    // does not matter.
    snap_save(path);
}

// The menus and dialogs show the values too, and index their tables with them.
void configuration(Session& session, Input& in) {
    session.choose_machine();
    // The sample is the program's own output, so it holds the settings just chosen and is valid
    // before the damage.
    cfg_save();
    const Bytes text = file_contents(hf_program_path(edition.config_file));
    install_damaged(text_sample(std::string(edition.config_file), std::string(text.begin(), text.end())), in);
    cfg_load();
    session.start();
    session.play(std::nullopt, 2);
    session.watch_and_listen();
    for (u32 turns = in.below(4); turns > 0; --turns) {
        app_run_turn();
    }
    if (in.one_in(2)) {
        appmenu_open({0, 0});
        in.pick({cfgdlg_open, scrdlg_open})();
        // OK takes over what the dialog made of the damaged values, and cfg_save below then writes
        // them out.
        test::tap_item(session.rig, kIdOk);
    }
    cfg_save();
}

void key_definitions(Session& session, Input& in) {
    install_damaged(key_sample(), in);
    session.start();
    // All 256 codes are sent, whether or not the file defines them.
    for (unsigned code = 0; code < 0x100; ++code) {
        keys_host_key(code);
    }
    session.play(Topic::Bios, 1);
}

void font(Session& session, Input& in) {
    // Any mixture of fonts may be present, none at all included. The damaged one is written last,
    // so a whole copy cannot take its place.
    for (const Sample& sample : font_samples()) {
        if (in.one_in(4)) {
            install(sample);
        }
    }
    machine_config.font_file.assign(
        install_damaged(in.one_in(2) ? in.pick(font_samples()) : font_samples()[0], in));
    session.start();
    session.play(Topic::Screen, 1);
}

// The valid ROMs are the engine's own.
void roms(Session& session, Input& in) {
    constexpr std::size_t kSoundRomSize = 0x4000;
    constexpr std::size_t kSoundEntryTable = 0x2E00;
    session.choose_machine();
    // Switched on here only to have the built-in ROMs in guest memory, where they are copied from;
    // the start further down is the one that meets the damaged files.
    session.rig.power_on();
    const auto sample_of = [](const char* name, std::span<const u8> area, std::vector<Region> regions) {
        return Sample{name, share({area.begin(), area.end()}), std::move(regions)};
    };
    Sample bios = sample_of("bios.rom", guest_area(kRomArea, kRomAreaSize),
                            {{0, 256}, {rom::kLioBase - kRomArea, 256}});
    if (in.one_in(2)) {
        bios.contents = share(test::patched32(*bios.contents, 0x8000, four_cc("$PnP")));
    }
    install_damaged(bios, in);
    install_damaged(sample_of(in.pick({"sound.rom", "sound26.rom", "sound86.rom"}),
                              guest_area(0xCC000, kSoundRomSize), {{kSoundEntryTable, 16}}),
                    in);
    session.start();
    session.play(std::nullopt, 2);
}

void wav(Session& session, Input& in) {
    const Bytes image = file_contents(install_damaged(in.pick(wav_samples()), in));
    std::optional<WavReader> reader = wav_open(image);
    if (reader && wav_set_output(*reader, in.pick({22050, 8000, 11025, 44100, 96000, 0}), 1 + in.below(2))) {
        // There is room for at least one stereo frame, though the length may be odd. The loop
        // relies on the reader running dry.
        std::vector<s16> samples(2 + in.byte());
        while (wav_read(*reader, samples) != 0) {
        }
    }
    wav_close(reader);
    if (in.one_in(4)) {  // as the bass drum
        session.start();
        session.play(Topic::Fm, 1);
    }
}

void synthesizer(Session& session, Input& in) {
    machine_config.sample_rate = in.pick({11025, 22050, 44100});
    std::ranges::for_each(patch_samples(), install);
    install(tone_bank_sample());
    // The damage comes after the valid set, of which the file picked is then the one bad member.
    install_damaged(in.one_in(3) ? tone_bank_sample() : in.pick(patch_samples()), in);
    if (in.one_in(8)) {  // names itself
        install_damaged(text_sample("more.cfg", "source more.cfg timidity.cfg\n"), in);
    }
    session.start();
    session.play(Topic::Midi, 3);
    session.watch_and_listen();
}

// A kind stands here as often as it is to be tried.
// clang-format off
constexpr std::array kKinds{
    floppy, floppy, floppy, hard_disk, cd,
    state, state, state, state, state, state, state, state,
    configuration, key_definitions, font, roms, wav, synthesizer, synthesizer,
};
// clang-format on

}  // namespace

}  // namespace mge::fuzz

extern "C" int LLVMFuzzerTestOneInput(const mge::u8* data, std::size_t size) {
    using namespace mge::fuzz;
    Input input({data, size});
    Session session(input);
    // state fills 8 of the 20 places and so gets about two inputs in five; an input with no bytes
    // left takes the first, floppy.
    input.pick(kKinds)(session, input);
    return 0;
}
