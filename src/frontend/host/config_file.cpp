#include "frontend/host/config_file.h"

#include <charconv>
#include <string>
#include <variant>

#include "base/text_file.h"
#include "core/settings/config.h"

namespace mge {

namespace {

// The kinds of value, each with the setting that it stands for.
struct Text {
    std::span<char> buffer;
    bool names_file = false;  // cut, the name would be another file's
};

struct ByteList {
    std::span<u8> bytes;
};

template <typename Integer>
struct Number {
    Integer* value;
    int radix;
};

template <typename Integer>
constexpr Number<Integer> decimal(Integer& value) {
    return {&value, 10};
}

template <typename Integer>
constexpr Number<Integer> hex(Integer& value) {
    return {&value, 16};
}

struct ConfigKey {
    std::string_view name;
    std::variant<Text, bool*, ByteList, Number<u8>, Number<u16>, Number<u32>> setting;
};

// In the order of the file.
constexpr ConfigKey kKeys[] = {
    {"pc_model", Text{machine_config.model.bytes}},
    {"clk_base", decimal(machine_config.base_clock)},
    {"clk_mult", decimal(machine_config.multiple)},
    {"DIPswtch", ByteList{machine_config.dip}},
    {"MEMswtch", ByteList{machine_config.memory_switches}},
    {"ExMemory", decimal(machine_config.ext_mb)},
    {"ITF_WORK", &machine_config.run_test_firmware},
    {"HDD1FILE", Text{machine_config.hard_disks[0].bytes, true}},
    {"HDD2FILE", Text{machine_config.hard_disks[1].bytes, true}},
    {"fontfile", Text{machine_config.font_file.bytes, true}},
    {"biospath", Text{machine_config.support_dir.bytes, true}},
    {"SampleHz", decimal(machine_config.sample_rate)},
    {"Latencys", decimal(machine_config.latency_ms)},
    {"SNDboard", hex(machine_config.sound_board)},
    {"BEEP_vol", decimal(machine_config.beep_volume)},
    {"xspeaker", &machine_config.swap_speakers},
    {"SND14vol", ByteList{machine_config.board14_volumes}},
    {"opt26BRD", hex(machine_config.board26_jumpers)},
    {"opt86BRD", hex(machine_config.board86_jumpers)},
    {"optSPBRD", hex(machine_config.speak_jumpers)},
    {"optSPBVR", hex(machine_config.speak_vr_channels)},
    {"optSPBVL", decimal(machine_config.speak_vr_level)},
    {"optSPB_X", &machine_config.speak_reversed},
    {"optMPU98", hex(machine_config.mpu_jumpers)},
    {"volume_F", decimal(machine_config.fm_volume)},
    {"volume_S", decimal(machine_config.psg_volume)},
    {"volume_A", decimal(machine_config.adpcm_volume)},
    {"volume_P", decimal(machine_config.pcm_volume)},
    {"volume_R", decimal(machine_config.rhythm_volume)},
    {"Seek_Snd", &machine_config.seek_sound},
    {"Seek_Vol", decimal(machine_config.seek_volume)},
    {"btnRAPID", &machine_config.joystick_rapid},
    {"btn_MODE", &machine_config.joystick_button_mode},
    {"MS_RAPID", &machine_config.mouse_rapid},
    {"VRAMwait", ByteList{machine_config.vram_waits}},
    {"DispSync", &machine_config.display_sync},
    {"Real_Pal", &machine_config.real_palette},
    {"RPal_tim", decimal(machine_config.real_palette_timing)},
    {"uPD72020", &machine_config.upd72020},
    {"GRCG_EGC", decimal(machine_config.charger_level)},
    {"color16b", &machine_config.color16},
    {"skipline", &machine_config.skip_line},
    {"skplight", decimal(machine_config.skip_line_light)},
    {"LCD_MODE", decimal(machine_config.lcd_mode)},
    {"BG_COLOR", hex(machine_config.lcd_background)},
    {"FG_COLOR", hex(machine_config.lcd_foreground)},
    {"pc9861_e", &machine_config.pc9861_enabled},
    {"pc9861_s", ByteList{machine_config.pc9861_switches}},
    {"pc9861_j", ByteList{machine_config.pc9861_jumpers}},
    {"calendar", &machine_config.calendar},
    {"USE144FD", &machine_config.use_144_floppy},
    {"s_NOWAIT", &host_config.no_wait},
    {"SkpFrame", decimal(host_config.skip_frames)},
    {"F12_bind", decimal(host_config.f12_binding)},
    {"e_resume", &host_config.resume},
    {"pbindcur", decimal(host_config.dpad_binding)},
    {"pbindbtn", decimal(host_config.button_binding)},
    {"jast_snd", &host_config.printer_sound},
};

// Characters that are no digits are passed over, so that "0x3e" reads as 3Eh. A token without any
// digit ends the list, and the bytes behind it keep their values.
void cfg_parse_hex_list(std::span<u8> bytes, std::string_view text) {
    for (u8& byte : bytes) {
        text = ini_trim(text);
        const std::string_view token = text.substr(0, text.find(' '));
        text.remove_prefix(token.size());

        std::optional<u8> value;
        for (const char c : token) {
            if (const int digit = str_hex_digit(c); digit >= 0) {
                value = static_cast<u8>(value.value_or(0) * 16 + digit);
            }
        }
        if (!value) {
            return;
        }
        byte = *value;
    }
}

std::string format_number(u32 value, int radix) {
    std::array<char, 10> digits{};
    return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value, radix).ptr};
}

std::string cfg_format_hex_list(std::span<const u8> bytes) {
    std::string text;
    for (const u8 byte : bytes) {
        text += (text.empty() ? "" : " ") + format_number(byte >> 4, 16) + format_number(byte & 0x0F, 16);
    }
    return text;
}

// The reader takes off one enclosing pair of quotes and leaves any others alone.
std::string cfg_quote_string(std::string_view text) {
    const bool plain = ini_trim(text) == text && text.find('"') == std::string_view::npos;
    return plain ? std::string(text) : '"' + std::string(text) + '"';
}

struct ValueReader {
    std::string_view text;

    // A file name that does not fit is dropped, not cut.
    void operator()(Text setting) const {
        if (!str_copy_bounded(setting.buffer, text) && setting.names_file) {
            setting.buffer[0] = '\0';
        }
    }
    void operator()(bool* setting) const { *setting = str_equal_nocase(text, "true"); }
    void operator()(ByteList setting) const { cfg_parse_hex_list(setting.bytes, text); }

    template <typename Integer>
    void operator()(Number<Integer> setting) const {
        *setting.value =
            static_cast<Integer>(setting.radix == 16 ? str_parse_hex(text) : str_parse_int(text));
    }
};

struct ValueWriter {
    // A line break would end the value there and begin a line of its own, which could name another file or
    // set another key: a text with one cannot be kept, and is written empty.
    std::string operator()(Text setting) const {
        const std::string_view text = str_view(setting.buffer);
        return text.find_first_of("\r\n") == std::string_view::npos ? cfg_quote_string(text) : std::string();
    }
    std::string operator()(const bool* setting) const { return *setting ? "true" : "false"; }
    std::string operator()(ByteList setting) const { return cfg_format_hex_list(setting.bytes); }

    template <typename Integer>
    std::string operator()(Number<Integer> setting) const {
        return format_number(*setting.value, setting.radix);
    }
};

// The section is tested once a line, before the table is searched, so that a long file of other
// sections is passed over at the speed of reading it.
bool cfg_on_key(std::string_view section, std::string_view name, std::string_view value) {
    if (!str_equal_nocase(section, edition.name)) {
        return true;
    }
    for (const ConfigKey& key : kKeys) {
        if (str_equal_nocase(name, key.name)) {
            std::visit(ValueReader{value}, key.setting);
        }
    }
    return true;
}

void cfg_read_file(std::string_view path) {
    ini_read(path, cfg_on_key);
}

bool cfg_write_file(std::string_view path) {
    TextFilePtr file = txtfile_create(path);
    if (!file) {
        return false;
    }
    txtfile_write(file, '[' + std::string(edition.name) + "]\r\n");
    for (const ConfigKey& key : kKeys) {
        txtfile_write(file, std::string(key.name) + '=' + std::visit(ValueWriter{}, key.setting) + "\r\n");
    }
    return txtfile_close(file);
}

}  // namespace

void cfg_load() {
    cfg_read_file(hf_program_path(edition.config_file));
}

void cfg_save() {
    const Path path = hf_program_path(edition.config_file);
    const Path draft = hf_program_path(std::string(edition.config_file) + ".new");
    if (!cfg_write_file(draft) || !hf_replace(draft, path)) {
        hf_delete(draft);
    }
}

}  // namespace mge
