// The uPD765A floppy disk controller: its commands, its data path and its ports.
// Not emulated: the time that stepping and rotation take, the scan commands and deleted-data marks.

#include "storage/fdc.h"

#include <initializer_list>

#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/config.h"
#include "devices/pic.h"
#include "storage/floppy_drive.h"

namespace mge {

FdcState fdc;

namespace {

constexpr unsigned kDmaChannel1M = 2;
constexpr unsigned kDmaChannel640K = 3;
constexpr s32 kInterruptDelay = 512;  // clocks

constexpr u8 kCommandCode = 0x1F;
constexpr u8 kCommandSkip = 0x20;
constexpr u8 kCommandMultiTrack = 0x80;

// The codes, in the low five bits of the first byte.
constexpr u8 kReadDiagnostic = 0x02;
constexpr u8 kSpecify = 0x03;
constexpr u8 kSenseDriveStatus = 0x04;
constexpr u8 kWriteData = 0x05;
constexpr u8 kReadData = 0x06;
constexpr u8 kRecalibrate = 0x07;
constexpr u8 kWriteDeletedData = 0x09;
constexpr u8 kReadId = 0x0A;
constexpr u8 kReadDeletedData = 0x0C;
constexpr u8 kFormatTrack = 0x0D;
constexpr u8 kSeek = 0x0F;
constexpr u8 kScanEqual = 0x11;
constexpr u8 kScanLowOrEqual = 0x19;
constexpr u8 kScanHighOrEqual = 0x1D;

// The first parameter of a command that names a drive, laid out as in ST0.
constexpr u8 kParameterUnit = 0x03;
constexpr u8 kParameterHead = 0x04;

constexpr u8 kSt3TwoSided = 0x08;
constexpr u8 kSt3Track0 = 0x10;
constexpr u8 kSt3Ready = 0x20;
constexpr u8 kSt3Protected = 0x40;
constexpr u8 kSt3Fault = 0x80;

constexpr Port kModePort = 0xBE;
constexpr u8 kModeFixedBits = 0x08;

constexpr u8 kControlDma = 0x10;
constexpr u8 kControlReset = 0x80;  // held high, it holds the controller in reset
constexpr u8 kControlReads1M = 0x40;
constexpr u8 kControlReads640K = 0x70;

constexpr Port kPort144 = 0x4BE;  // bits 5-6 name the drive
constexpr u8 kPort144Mode = 0x01;
constexpr u8 kPort144Change = 0x10;
constexpr u8 kPort144FixedBits = 0xF0;

// Phases

// The channel that carries the request of the interface that answers.
DmaChannel& dma_channel() {
    return dmac.channels[fdc.is_1m_interface() ? kDmaChannel1M : kDmaChannel640K];
}

void set_dma_request(bool requesting) {
    dma_channel().ready = requesting;
    dmac_arbitrate();
}

void become_idle() {
    fdc.phase = FdcPhase::Idle;
    fdc.main_status = kFdcRequest;
}

void begin_execution(FdcPhase phase, u32 bytes) {
    fdc.phase = phase;
    fdc.buffer_index = 0;
    fdc.bytes_left = bytes;
    fdc.main_status = kFdcBusy;
    if (phase == FdcPhase::Writing) {
        std::fill_n(fdc.buffer.begin(), bytes, 0);  // what a terminal count leaves unsent is written as 00h
    }
    // In non-DMA mode, set by SPECIFY, the controller asks for no DMA and hands each byte to the processor,
    // as it does when the interface does not enable DMA. The execution bit is set in this mode alone.
    if ((fdc.control & kControlDma) == 0 || fdc.non_dma != 0) {
        fdc.main_status |=
            kFdcExecuting | (phase == FdcPhase::Reading ? kFdcRequest | kFdcToProcessor : kFdcRequest);
    }
    set_dma_request(fdc.non_dma == 0);
}

void begin_result(std::initializer_list<u8> bytes) {
    std::ranges::copy(bytes, fdc.buffer.begin());
    fdc.phase = FdcPhase::Result;
    fdc.buffer_index = 0;
    fdc.bytes_left = bytes.size();
    fdc.main_status = kFdcResultWaiting;
}

// The buffer byte that a transfer moves next, or null when there is none. The BIOS shares the buffer and may
// have changed the count in the middle of a command.
u8* next_buffer_byte() {
    if (fdc.bytes_left == 0) {
        return nullptr;
    }
    --fdc.bytes_left;
    return fdc.buffer_index < kFdcBufferSize ? &fdc.buffer[fdc.buffer_index++] : nullptr;
}

// Commands

void take_unit_and_head() {
    fdc.unit = fdc.parameters[0] & kParameterUnit;
    fdc.head = (fdc.parameters[0] & kParameterHead) != 0 ? 1 : 0;
}

void take_transfer_parameters() {
    take_unit_and_head();
    fdc_set_id(load_le<SectorId>(&fdc.parameters[1]));
    fdc_set_last_sector(fdc.parameters[5]);
    fdc.gap_length = fdc.parameters[6];
    fdc.data_length = fdc.parameters[7];
}

// With length code 0 a data length DTL below 128 is the part of each sector that moves: the controller reads
// the rest for its CRC alone, and writes it as zeros. A DTL of 0 is taken as the whole sector.
u32 sector_transfer_size() {
    const u32 size = floppy_sector_size(fdc.id.n);
    return fdc.id.n == 0 && fdc.data_length != 0 && fdc.data_length < size ? fdc.data_length : size;
}

void begin_sector_write() {
    std::fill_n(fdc.buffer.begin(), floppy_sector_size(fdc.id.n), 0);
    begin_execution(FdcPhase::Writing, sector_transfer_size());
}

// These two end the command when they answer false.
bool check_ready() {
    if (!fdd_has_image(fdc.unit)) {
        fdc_end_abnormally(kSt0NotReady);
        return false;
    }
    return true;
}

bool check_writable() {
    if (fdd_is_protected(fdc.unit)) {
        fdc_end_abnormally(kSt1NotWritable);
        return false;
    }
    return check_ready();
}

// With MT the two sides of a cylinder are one track: the command goes on from the last sector (EOT) of side 0
// with the first of side 1, the ID's H taken as the head's.
bool goes_on_to_second_side() {
    return fdc.multi_track != 0 && fdc.head == 0;
}

// After the last sector of a track the ID names the sector that would come next: the first of side 1, or,
// past the end of the cylinder, the first of the next one (with MT, on side 0 again).
void name_sector_after_track() {
    fdc.id.c += goes_on_to_second_side() ? 0 : 1;
    if (fdc.multi_track != 0) {
        fdc.id.h = fdc.head ^ 1;
    }
    fdc.id.r = 1;
}

// Without a terminal count a transfer runs off the end of the track, or with MT off the end of the cylinder,
// which ends the command.
bool advance_to_next_sector() {
    if (fdc_next_sector()) {
        return true;
    }
    if (goes_on_to_second_side()) {
        fdc_continue_on_second_side();
        return true;
    }
    name_sector_after_track();
    fdc_end_abnormally(kSt1EndOfCylinder);
    return false;
}

// Only a CRC error in the data lets the data through: the command ends with it when the sector is read out.
// The controller keeps it until then, since the machine may be saved while the guest takes the bytes.
bool sector_has_data_error() {
    return fdc.data_error != 0;
}

void read_sector() {
    fdc.unit_status[fdc.unit] = fdc.unit_and_head();
    if (!check_ready()) {
        return;
    }
    const bool read = fdd_read_sector();
    fdc.data_error = read && fdd_result_status == DiskStatus::DataError ? 1 : 0;
    if (!read) {
        // A track that offers no ID at all (none there, or in another density) is a missing address mark;
        // IDs that do not name the sector are no data.
        fdc_end_abnormally(fdd_result_status == DiskStatus::NoTrack ? kSt1MissingAddressMark : kSt1NoData);
    } else if (const u32 errors = fdc_errors_of_sector(fdd_result_status);
               errors != 0 && !sector_has_data_error()) {
        fdc_end_abnormally(errors);
    } else {
        begin_execution(FdcPhase::Reading, std::min(fdc.bytes_left, sector_transfer_size()));
    }
}

void read_data() {
    take_transfer_parameters();
    read_sector();
}

void read_next_sector() {
    if (sector_has_data_error()) {
        fdc_end_abnormally(kSt1DataError | kSt2DataFieldError);
    } else if (advance_to_next_sector()) {
        read_sector();
    }
}

// The result names the sector that would have come next.
void end_at_terminal_count(bool sector_done) {
    if (sector_done && !fdc_next_sector()) {
        name_sector_after_track();
    }
    fdc_end_normally();
}

void end_read_at_terminal_count() {
    if (sector_has_data_error()) {
        fdc_end_abnormally(kSt1DataError | kSt2DataFieldError);
    } else {
        end_at_terminal_count(fdc.bytes_left == 0);
    }
}

void write_data() {
    take_transfer_parameters();
    fdc.unit_status[fdc.unit] = fdc.unit_and_head();
    if (check_writable()) {
        begin_sector_write();
    }
}

// A D88 track is cached whole, and would reach the file only when another track is taken. Each sector goes to
// the file at once all the same, since the command may be abandoned, or the machine saved, before the next
// one is complete, and the file must then hold every sector that the guest has written.
void write_received_sector() {
    const bool sector_done = fdc.bytes_left == 0;
    if (!check_writable()) {
        return;
    }
    if (!fdd_write_sector() || !fdd_write_back()) {
        const u32 errors = fdc_errors_of_sector(fdd_result_status);
        fdc_end_abnormally(errors != 0 ? errors : kSt1NoData);
    } else if (fdc.terminal_count != 0) {
        end_at_terminal_count(sector_done);
    } else if (advance_to_next_sector()) {
        begin_sector_write();
    }
}

void format_track() {
    take_unit_and_head();
    fdc_set_format(fdc.parameters[1], fdc.parameters[2], fdc.parameters[4]);
    fdc.gap_length = fdc.parameters[3];
    if (!check_writable()) {
        return;
    }
    if (fdd_format_begin() || (fdd_ignores_format() && fdc.format_sectors != 0)) {
        begin_execution(FdcPhase::Writing, sizeof(SectorId));
    } else if (fdd_ignores_format()) {
        fdc_end_normally();
    } else {
        fdc_end_abnormally(kSt1NoData);
    }
}

// A flat image keeps no IDs and cannot take new ones, but what a format leaves in the sectors that it
// already has is the fill byte, as on a disk: each ID that names one of them, with the format's length, has
// it written. The count of sectors counts down the IDs still to come.
void clear_flat_sector() {
    const SectorId format_id = fdc.id;
    const auto id = load_le<SectorId>(fdc.buffer.data());
    if (id.n == format_id.n) {
        fdc_set_id(id);
        std::fill_n(fdc.buffer.begin(), floppy_sector_size(id.n), fdc.format_fill);
        fdd_write_sector();  // an ID that names no sector of the image writes nothing
        fdc_set_id(format_id);
    }
    if (--fdc.format_sectors != 0 && fdc.terminal_count == 0) {
        begin_execution(FdcPhase::Writing, sizeof(SectorId));
    } else {
        fdc_end_normally();
    }
}

void format_received_id() {
    if (fdd_ignores_format()) {
        clear_flat_sector();
        return;
    }
    const bool accepted = fdd_format_add_sector(load_le<SectorId>(fdc.buffer.data()));
    if (accepted && fdc.terminal_count == 0 && fdd_format_busy()) {
        begin_execution(FdcPhase::Writing, sizeof(SectorId));
    } else if (accepted && fdd_format_end()) {
        fdc_end_normally();
    } else {
        fdc_end_abnormally(kSt1NoData);
    }
}

void read_id() {
    take_unit_and_head();
    if (!check_ready()) {
        return;
    }
    if (fdd_read_next_id()) {
        fdc_end_normally();
    } else {
        fdc_end_abnormally(kSt1MissingAddressMark);
    }
}

void move_head(u8 cylinder, u32 errors_without_disk) {
    take_unit_and_head();
    fdc_set_seek_target(cylinder);
    if (!fdc.is_equipped(fdc.unit)) {
        fdc_end_seek(kSt0Abnormal | kSt0NotReady);
    } else if (!fdd_has_image(fdc.unit)) {
        fdc_end_seek(errors_without_disk);
    } else {
        fdd_seek_track();
        fdc_end_seek();
    }
}

void recalibrate() {
    move_head(0, kSt0NotReady);
}

void seek() {
    move_head(fdc.parameters[1], kSt0Abnormal | kSt0NotReady);
}

void specify() {
    fdc.step_rate = fdc.parameters[0] >> 4;
    fdc.head_unload_time = fdc.parameters[0] & 0x0F;
    fdc.head_load_time = fdc.parameters[1] >> 1;
    fdc.non_dma = fdc.parameters[1] & 1;
    become_idle();
}

void sense_drive_status() {
    take_unit_and_head();
    // The status words wait for SENSE INTERRUPT STATUS: asking for the drive's status leaves a seek's
    // result as it was.
    u8 st3 = fdc.unit_and_head();
    if (fdc.is_equipped(fdc.unit)) {
        st3 |= kSt3TwoSided;
        st3 |= fdc.cylinder() == 0 ? kSt3Track0 : 0;
        st3 |= fdd_has_image(fdc.unit) ? kSt3Ready : 0;
        st3 |= fdd_is_protected(fdc.unit) ? kSt3Protected : 0;
    } else {
        st3 |= kSt3Fault;
    }
    begin_result({st3});
}

void reject_command() {
    begin_result({kSt0Invalid});
}

// The current unit comes first. kFloppyDriveCount when no unit has anything to report.
unsigned unit_to_report() {
    if (fdc.unit_status[fdc.unit] != 0) {
        return fdc.unit;
    }
    return std::ranges::find_if(fdc.unit_status, [](u32 word) { return word != 0; }) -
           fdc.unit_status.begin();
}

void sense_interrupt_status() {
    const unsigned unit = unit_to_report();
    if (fdc.interrupt_pending != 0 && unit < kFloppyDriveCount) {
        begin_result({low_byte(fdc.unit_status[unit]), fdc.cylinders[unit]});
        fdc.unit_status[unit] = 0;
    } else {
        reject_command();
    }
    if (unit_to_report() == kFloppyDriveCount) {
        fdc.interrupt_pending = 0;
        // The interrupt line falls once every unit has been answered, and the request with it: a program
        // that polls behind a mask leaves none to come in as the end of its next command.
        pic_lower(fdc_interrupt_level());
    }
}

struct Command {
    u8 parameter_count;
    void (*start)();                  // once the parameters are in
    void (*proceed)() = become_idle;  // after each sector or ID field of the execution phase
};

Command current_command() {
    switch (fdc.command & kCommandCode) {
        case kReadDiagnostic:
        case kReadData:
        case kReadDeletedData:
            return {8, read_data, read_next_sector};
        case kSpecify:
            return {2, specify};
        case kSenseDriveStatus:
            return {1, sense_drive_status};
        case kWriteData:
        case kWriteDeletedData:
            return {8, write_data, write_received_sector};
        case kRecalibrate:
            return {1, recalibrate};
        case kFdcSenseInterrupt:
            return {0, sense_interrupt_status};
        case kReadId:
            return {1, read_id};
        case kFormatTrack:
            return {5, format_track, format_received_id};
        case kSeek:
            return {2, seek};
        case kScanEqual:
        case kScanLowOrEqual:
        case kScanHighOrEqual:
            return {8, reject_command};  // their parameters are taken, and the command refused
        default:
            return {0, reject_command};
    }
}

void take_command(u8 value) {
    fdc.command = value;
    fdc.multi_track = (value & kCommandMultiTrack) != 0;
    fdc_set_recording(value & kRecordingMfm);
    fdc.skip_deleted = (value & kCommandSkip) != 0;
    fdc.parameter_index = 0;
    fdc.parameters_expected = current_command().parameter_count;
    if (fdc.parameters_expected == 0) {
        current_command().start();
    } else {
        fdc.phase = FdcPhase::Parameters;
        fdc.main_status = kFdcRequest | kFdcBusy;
    }
}

// Ports

bool is_selected(Port port) {
    return (low_byte(port) < kFdcStatusPort640K) == fdc.is_1m_interface();
}

u8 data_direction() {
    return fdc.main_status & (kFdcRequest | kFdcToProcessor);
}

// Bits 0-3 of the main status register: the drives whose seek or recalibration is under way. A seek takes
// the time that its interrupt takes to come; SENSE INTERRUPT STATUS answering it also ends it.
constexpr u8 kFdcDriveBusyBits = 0x0F;

u8 drives_seeking() {
    u8 drives = 0;
    for (unsigned unit = 0; unit < kFloppyDriveCount; ++unit) {
        if ((fdc.unit_status[unit] & kSt0SeekEnd) != 0 && fdc.interrupt_pending == 0) {
            drives |= static_cast<u8>(1U << unit);
        }
    }
    return drives & kFdcDriveBusyBits;
}

u8 read_status_port(Port port) {
    return is_selected(port) ? fdc.main_status | drives_seeking() : kOpenBus;
}

u8 read_data_port(Port port) {
    if (!is_selected(port)) {
        return kOpenBus;
    }
    return data_direction() == (kFdcRequest | kFdcToProcessor) ? fdc_read_data() : fdc.data_register;
}

void write_data_port(Port port, u8 value) {
    if (is_selected(port) && data_direction() == kFdcRequest) {
        fdc_write_data(value);
    }
}

u8 read_control_port(Port port) {
    if (!is_selected(port)) {
        return kOpenBus;
    }
    return fdc.is_1m_interface() ? kControlReads1M : kControlReads640K;
}

void write_control_port(Port port, u8 value) {
    if (!is_selected(port)) {
        return;
    }
    const u8 changed = fdc.control ^ value;
    if ((changed & (kControlDma | kControlReset)) != 0) {
        become_idle();
        set_dma_request(false);
    }
    // Out of reset the controller polls the four units, finds each one's ready line changed and
    // interrupts: SENSE INTERRUPT STATUS then answers once for every unit, from unit 0 up, since the reset
    // leaves no unit selected.
    if ((changed & value & kControlReset) != 0) {
        fdc.terminal_count = 0;
        fdc.interrupt_pending = 0;
        fdc.unit_status = {};
        fdc_select_drive(0, 0);
    } else if ((changed & kControlReset) != 0) {
        for (unsigned unit = 0; unit < kFloppyDriveCount; ++unit) {
            fdc.unit_status[unit] = fdc_ready_change_status(unit, fdd_has_image(unit));
        }
        fdc_schedule_interrupt();
    }
    fdc.control = value;
}

u8 read_mode_port(Port) {
    return (fdc.mode & (kFdcMode1M | kFdcModeHighDensity)) | kModeFixedBits;
}

// The interface that the mode selects carries the controller's DMA request and its interrupt: switching
// it in the middle of a command takes both to the other DMA channel and interrupt level.
void write_mode_port(Port, u8 value) {
    if (((fdc.mode ^ value) & kFdcMode1M) == 0) {
        fdc_set_mode(value);
        return;
    }
    const bool dma_requested = dma_channel().ready != 0;
    const u8 old_level = fdc_interrupt_level();
    const bool interrupt_raised = (pic.slave.irr & pic_bit(old_level)) != 0 && fdc.interrupt_pending != 0;
    if (dma_requested) {
        set_dma_request(false);
    }
    if (interrupt_raised) {
        pic_lower(old_level);
    }
    fdc_set_mode(value);
    if (dma_requested) {
        set_dma_request(true);
    }
    if (interrupt_raised) {
        pic_raise(fdc_interrupt_level());
    }
}

unsigned addressed_144_drive() {
    return fdc.port_144 >> 5 & 3;
}

u8 read_144_port(Port) {
    return fdc.mode_144[addressed_144_drive()] | kPort144FixedBits;
}

void write_144_port(Port, u8 value) {
    fdc.port_144 = value;
    if ((value & kPort144Change) != 0) {
        fdc_set_144_mode(addressed_144_drive(), (value & kPort144Mode) != 0);
    }
}

}  // namespace

u32 fdc_errors_of_sector(DiskStatus status) {
    switch (status) {
        case DiskStatus::IdError:
            return kSt1DataError;
        case DiskStatus::DataError:
            return kSt1DataError | kSt2DataFieldError;
        case DiskStatus::NoTrack:
            return kSt1MissingAddressMark;
        case DiskStatus::NoDataMark:
            return kSt1MissingAddressMark | kSt2MissingDataMark;
        default:
            return 0;
    }
}

void fdc_write_data(u8 value) {
    if (fdc.phase == FdcPhase::Parameters) {
        fdc.parameters[fdc.parameter_index++] = value;
        if (--fdc.parameters_expected == 0) {
            current_command().start();
        }
    } else if (fdc.phase == FdcPhase::Writing) {
        if (u8* const place = next_buffer_byte()) {
            *place = value;
        }
        if (fdc.bytes_left == 0 || fdc.terminal_count != 0) {
            current_command().proceed();
        }
    } else {
        take_command(value);
    }
}

u8 fdc_read_data() {
    if (fdc.phase != FdcPhase::Result && fdc.phase != FdcPhase::Reading) {
        return fdc.data_register;
    }
    if (const u8* const place = next_buffer_byte()) {
        fdc.data_register = *place;
    }
    if (fdc.phase == FdcPhase::Result) {
        if (fdc.bytes_left == 0) {
            become_idle();
        }
    } else if (fdc.terminal_count != 0) {
        end_read_at_terminal_count();
    } else if (fdc.bytes_left == 0) {
        fdc.phase = FdcPhase::SectorRead;
        current_command().proceed();
    }
    return fdc.data_register;
}

bool fdc_dma_ext(DmaEvent event) {
    if (event == DmaEvent::TerminalCount) {
        fdc.terminal_count = 1;
    }
    return event == DmaEvent::Start;
}

void fdc_end_with_status() {
    const u32 status = fdc.unit_status[fdc.unit];
    const auto [c, h, r, n] = fdc.id;
    begin_result({low_byte(status), high_byte(status), low_byte(status >> 16), c, h, r, n});
    fdc.terminal_count = 0;
    fdc.unit_status[fdc.unit] = 0;
    set_dma_request(false);
    fdc_schedule_interrupt();
}

void fdc_end_normally() {
    fdc.unit_status[fdc.unit] = fdc.unit_and_head();
    fdc_end_with_status();
}

void fdc_end_abnormally(u32 cause) {
    fdc.unit_status[fdc.unit] = fdc.unit_and_head() | kSt0Abnormal | cause;
    fdc_end_with_status();
}

void fdc_end_seek(u32 errors) {
    fdc.unit_status[fdc.unit] = fdc.unit_and_head() | kSt0SeekEnd | errors;
    fdc_schedule_interrupt();
    become_idle();
}

u8 fdc_interrupt_level() {
    return fdc.is_1m_interface() ? kIrqFloppy1M : kIrqFloppy640K;
}

void fdc_schedule_interrupt() {
    sched_arm(EventId::FdcInterrupt, kInterruptDelay, fdc_on_interrupt_event, From::Now);
}

void fdc_on_interrupt_event(EventItem& item) {
    if (item.fired()) {
        fdc.interrupt_pending = 1;
        pic_raise(fdc_interrupt_level());
    }
}

void fdc_set_mode(u8 mode) {
    fdc.mode = mode;
    fdc.density = (mode & kFdcModeHighDensity) != 0 ? Density::High : Density::Double;
}

void fdc_select_interface(bool one_mb) {
    fdc_set_mode(one_mb ? fdc.mode | kFdcMode1M : fdc.mode & ~kFdcMode1M);
}

void fdc_set_144_mode(unsigned drive, bool on) {
    fdc.mode_144[drive] = on ? 1 : 0;
}

void fdc_select_drive(u8 unit, u8 head) {
    if (unit != fdc.unit || head != fdc.head) {
        fdc_rewind_track();
    }
    fdc.unit = unit;
    fdc.head = head;
}

void fdc_rewind_track() {
    fdc.read_id_counter = 0;
}

void fdc_set_recording(u8 recording) {
    fdc.recording = recording;
}

void fdc_set_seek_target(u8 cylinder) {
    fdc.seek_target = cylinder;
}

void fdc_set_id(const SectorId& id) {
    fdc.id = id;
}

void fdc_set_last_sector(u8 last_sector) {
    fdc.last_sector = last_sector;
}

void fdc_set_format(u8 length_code, u8 sectors, u8 fill) {
    fdc.id.n = length_code;
    fdc.format_sectors = sectors;
    fdc.format_fill = fill;
}

bool fdc_next_sector() {
    return fdc.id.r++ != fdc.last_sector;
}

void fdc_continue_on_second_side() {
    fdc.head = fdc.id.h = fdc.id.r = 1;
}

void fdc_continue_on_next_cylinder() {
    ++fdc.id.c;
    fdc.id.r = 1;
}

bool is_loadable(const FdcState& state) {
    const bool parameters_fit =
        u64{state.parameter_index} + state.parameters_expected <= state.parameters.size() &&
        (state.phase != FdcPhase::Parameters || state.parameters_expected != 0);
    // Whoever collects results goes on for as long as the status offers a byte.
    const bool offer_will_end = (state.main_status & kFdcToProcessor) == 0 ||
                                state.phase == FdcPhase::Result || state.phase == FdcPhase::Reading;
    return state.unit < kFloppyDriveCount && state.head <= 1 && state.phase <= FdcPhase::SectorRead &&
           parameters_fit && offer_will_end && state.buffer_index <= kFdcBufferSize &&
           state.bytes_left <= kFdcBufferSize;
}

void fdc_power_on() {
    fdc = {};
    fdc.equipped = machine_config.floppy_drive_mask;
    fdc.has_144_port = machine_config.use_144_floppy;
    become_idle();
    fdc_set_mode(kFdcMode1M | kFdcModeHighDensity);
    dmac_assign(DmaDeviceKind::Floppy1M, kDmaChannel1M);
    dmac_assign(DmaDeviceKind::Floppy640K, kDmaChannel640K);
}

void fdc_attach_ports() {
    constexpr Port kFourEvenPorts = 0xF9;
    constexpr std::array<IoWriteHandler, 4> kWriters{nullptr, write_data_port, write_control_port};
    constexpr std::array<IoReadHandler, 4> kReaders{read_status_port, read_data_port, read_control_port};
    for (const Port first : {kFdcStatusPort1M, kFdcStatusPort640K}) {
        ioport_attach_writers_all(first, kFourEvenPorts, kWriters);
        ioport_attach_readers_all(first, kFourEvenPorts, kReaders);
    }
    constexpr Port kOnePort = 0xCFF;
    ioport_attach_writers_10bit(kModePort, kOnePort, std::array{&write_mode_port});
    ioport_attach_readers_10bit(kModePort, kOnePort, std::array{&read_mode_port});
    if (fdc.has_144_port != 0) {
        ioport_set_writer(kPort144, write_144_port);
        ioport_set_reader(kPort144, read_144_port);
    }
}

}  // namespace mge
