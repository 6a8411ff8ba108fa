// The two records that hold callbacks: the DMA controller and the scheduler. The file has a tag of four
// characters in the place of each.

#include <algorithm>
#include <optional>

#include "core/scheduler/scheduler.h"
#include "devices/dmac.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "machine/machine.h"
#include "machine/statefile/sections.h"
#include "sound/boards/amd98.h"
#include "sound/boards/board14.h"
#include "sound/boards/mpu98.h"
#include "sound/boards/opn_timers.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"
#include "storage/fdc.h"
#include "storage/seek_sound.h"
#include "video/gdc/gdc_draw.h"

namespace mge {

namespace {

// Translates the DMA controller and the scheduler between their live form, which holds function
// pointers, and file records with fixed tags, since an address means nothing in another run. The
// tables of Tagged rows serve both ways: tag_of on saving, value_of on loading. The DMA part fills
// a separate copy and replaces dmac only once that passes is_loadable, while the scheduler part
// clears the live lists and adds events one at a time. A tag without a row does not by itself stop
// a load, but adds kSnapUnknown to the result.
template <typename Value>
struct Tagged {
    u32 tag;
    Value value;
};

// What tag_of returns for a value without a row. No row may use it as its own tag, or saving could
// not tell the two apart.
constexpr u32 kNoTag = 0;

// Compares with the value type's own ==, so a SlotCallback is found only when slot and callback
// both match.
template <typename Value, std::size_t N>
u32 tag_of(const Tagged<Value> (&table)[N], Value value) {
    const auto* row = std::ranges::find(table, value, &Tagged<Value>::value);
    return row != std::end(table) ? row->tag : kNoTag;
}

template <typename Value, std::size_t N>
std::optional<Value> value_of(const Tagged<Value> (&table)[N], u32 tag) {
    const auto* row = std::ranges::find(table, tag, &Tagged<Value>::tag);
    return row != std::end(table) ? std::optional(row->value) : std::nullopt;
}

// --- The DMA controller

// The first of each table stands in for an unknown tag. The floppy controller's tags say "in" and "out" from
// its own side, and the null callbacks' from the DMA controller's.
constexpr Tagged<DmaToDevice> kToDeviceTags[] = {
    {four_cc("dodm"), dma_null_to_device},
    {four_cc("difd"), fdc_write_data},
};
constexpr Tagged<DmaFromDevice> kFromDeviceTags[] = {
    {four_cc("didm"), dma_null_from_device},
    {four_cc("dofd"), fdc_read_data},
};
constexpr Tagged<DmaEventHandler> kDmaEventTags[] = {
    {four_cc("dedm"), dma_null_event},
    {four_cc("defd"), fdc_dma_ext},
    {four_cc("decs"), codec_on_dma},
};

// The callbacks are kept as tags. The reserved bytes take up what alignment would otherwise leave
// as gaps: reserved1 is at offset 11, so that to_device starts at 12, and a channel takes 28
// bytes.
struct SavedDmaChannel {
    u32 address;
    u16 count;
    u16 base_address;
    u16 base_count;
    u8 port29;
    u8 reserved1;
    u32 to_device;
    u32 from_device;
    u32 event;
    u8 mode;
    u8 request;
    u8 ready;
    u8 reserved2;
};

struct SavedDmac {
    std::array<SavedDmaChannel, kDmaChannelCount> channels;
    u32 flip_flop;
    u8 active;
    u8 working;
    u8 mask;
    u8 tc_bits;
    u32 assign_count;
    // Takes its type from the live state, so a change to that member also changes the file's
    // layout. The assertion below notices this only if the size changes.
    decltype(DmacState::assignments) assignments;
};
static_assert(sizeof(SavedDmac) == 140, "read and written as it stands in the file");

// Everything but the callbacks, in either direction.
void copy_dma_registers(const auto& from, auto& to) {
    // Works in both directions because DmacState and SavedDmac name these members alike. A new
    // register has to be added to both and copied here, or it is lost in a load.
    for (unsigned number = 0; number < kDmaChannelCount; ++number) {
        const auto& source = from.channels[number];
        auto& target = to.channels[number];
        target.address = source.address;
        target.count = source.count;
        target.base_address = source.base_address;
        target.base_count = source.base_count;
        target.port29 = source.port29;
        target.mode = source.mode;
        target.request = source.request;
        target.ready = source.ready;
    }
    to.flip_flop = from.flip_flop;
    to.active = from.active;
    to.working = from.working;
    to.mask = from.mask;
    to.tc_bits = from.tc_bits;
    to.assign_count = from.assign_count;
    to.assignments = from.assignments;
}

// The callback is set in either case. An unknown tag gets the null callback of the first row, and
// the result still tells that something was passed over.
template <typename Callback, std::size_t N>
SnapResult restore_callback(const Tagged<Callback> (&table)[N], u32 tag, Callback& callback) {
    const auto known = value_of(table, tag);
    callback = known.value_or(table[0].value);
    return known ? kSnapOk : kSnapUnknown;
}

// --- The scheduler

constexpr u32 kMouseSlotTag = four_cc("mous");

constexpr Tagged<EventId> kSlotTags[] = {
    {four_cc("main"), EventId::Frame},          {four_cc("pit "), EventId::SystemTimer},
    {four_cc("beep"), EventId::Beeper},         {four_cc("r232"), EventId::Rs232c},
    {four_cc("mgen"), EventId::MusicTimer},     {four_cc("fm-a"), EventId::FmTimerA},
    {four_cc("fm-b"), EventId::FmTimerB},       {kMouseSlotTag, EventId::Mouse},
    {four_cc("keyb"), EventId::Keyboard},       {four_cc("midw"), EventId::MidiWait},
    {four_cc("midi"), EventId::MidiTick},       {four_cc("picm"), EventId::PicMask},
    {four_cc("4231"), EventId::Codec},          {four_cc("gdcs"), EventId::GdcBusy},
    {four_cc("fdbb"), EventId::FloppySeek},     {four_cc("fdci"), EventId::FdcInterrupt},
    {four_cc("kch1"), EventId::SerialChannel1}, {four_cc("kch2"), EventId::SerialChannel2},
    {four_cc("pcm8"), EventId::Pcm86},          {four_cc("sasi"), EventId::Sasi},
    {four_cc("scsi"), EventId::Scsi},           {four_cc("dmac"), EventId::Dma},
};

// A callback re-arms the slot that it belongs to, and in any other could keep a frame from ending.
struct SlotCallback {
    EventId slot;
    EventCallback callback;

    bool operator==(const SlotCallback&) const = default;
};

// Loading takes the slot as well as the function from the row. Frame and MusicTimer have two rows
// each, as either slot can hold one of two callbacks. SerialChannel1, SerialChannel2, Sasi and
// Scsi have none, so an event saved from one of them is passed over by a load.
constexpr Tagged<SlotCallback> kCallbackTags[] = {
    {four_cc("esc0"), {EventId::Frame, machine_vsync_end}},
    {four_cc("esc1"), {EventId::Frame, machine_vsync_start}},
    {four_cc("epit"), {EventId::SystemTimer, epit}},
    {four_cc("ebep"), {EventId::Beeper, ebep}},
    {four_cc("ers1"), {EventId::Rs232c, ers1}},
    {four_cc("emus"), {EventId::Mouse, mouse_irq_event}},
    {four_cc("ekey"), {EventId::Keyboard, ekey}},
    {four_cc("epic"), {EventId::PicMask, epic}},
    {four_cc("egsw"), {EventId::GdcBusy, gdcdraw_on_busy_end}},
    {four_cc("efbo"), {EventId::FloppySeek, seeksnd_on_seek_done}},
    {four_cc("efiw"), {EventId::FdcInterrupt, fdc_on_interrupt_event}},
    {four_cc("emd0"), {EventId::MidiWait, mpu_on_ready}},
    {four_cc("emd1"), {EventId::MidiTick, mpu_on_clock}},
    {four_cc("emgn"), {EventId::MusicTimer, b14_on_timer}},
    {four_cc("efma"), {EventId::FmTimerA, fmtmr_on_timer_a}},
    {four_cc("efmb"), {EventId::FmTimerB, fmtmr_on_timer_b}},
    {four_cc("ecsd"), {EventId::Codec, codec_on_dma_event}},
    {four_cc("ep86"), {EventId::Pcm86, p86_on_fifo_event}},
    {four_cc("eamd"), {EventId::MusicTimer, amd_on_timer}},
    {four_cc("edma"), {EventId::Dma, dmac_on_transfer_event}},
};

struct SavedEventCounts {
    u32 queued;
    u32 fired;
};

struct SavedEvent {
    u32 slot;
    s32 clocks;
    u32 flags;
    u32 callback;
};

using EventList = std::array<EventId, kEventSlots>;

// Keeps the order of the list. The list holds only slots, so the deadline, flags and callback are
// looked up in the scheduler's item for each.
bool write_event_list(SnapFile& file, const EventList& list, u32 count) {
    return std::ranges::all_of(std::span(list).first(count), [&file](EventId id) {
        const EventItem& item = scheduler.item(id);
        return snap_write_record(file, SavedEvent{tag_of(kSlotTags, id), item.clocks, item.flags,
                                                  tag_of(kCallbackTags, SlotCallback{id, item.callback})});
    });
}

// A file may give the keyboard's slot the mouse's tag; its callback tells them apart.
bool names_slot(u32 tag, EventId slot) {
    // An unknown tag gives an empty optional, which equals no slot. With the mouse's tag,
    // mouse_irq_event is accepted for Mouse and ekey for Keyboard.
    return value_of(kSlotTags, tag) == slot || (tag == kMouseSlotTag && slot == EventId::Keyboard);
}

SnapResult read_event_list(SnapFile& file, u32 saved_count, EventList& list, u32& count) {
    // Bounds the writes into the list: starting from an empty list, count grows by at most one for
    // each record and so cannot pass the end of the array.
    if (saved_count > list.size()) {
        return kSnapFailed;
    }
    SnapResult result = kSnapOk;
    for (u32 i = 0; i < saved_count; ++i) {
        SavedEvent event{};
        if (!snap_read_record(file, event)) {
            return kSnapFailed;
        }
        const auto owner = value_of(kCallbackTags, event.callback);
        // Turns away a callback under a foreign slot tag, and a second event for a slot already in
        // this list. Accepted events are packed: of three records with an unknown second one, the
        // list gets entries 0 and 1, and count ends at 2.
        if (owner && names_slot(event.slot, owner->slot) &&
            std::ranges::count(std::span(list).first(count), owner->slot) == 0) {
            scheduler.item(owner->slot) = {event.clocks, event.flags, owner->callback};
            list[count++] = owner->slot;
        } else {
            result |= kSnapUnknown;
        }
    }
    return result;
}

}  // namespace

bool snap_write_dma(SnapFile& file) {
    SavedDmac saved{};
    copy_dma_registers(dmac, saved);
    for (unsigned number = 0; number < kDmaChannelCount; ++number) {
        const DmaChannel& channel = dmac.channels[number];
        SavedDmaChannel& tags = saved.channels[number];
        tags.to_device = tag_of(kToDeviceTags, channel.to_device);
        tags.from_device = tag_of(kFromDeviceTags, channel.from_device);
        tags.event = tag_of(kDmaEventTags, channel.event);
        // Gives up before anything of the section is written. A load could not restore a callback
        // without a tag, so the whole save fails instead.
        if (tags.to_device == kNoTag || tags.from_device == kNoTag || tags.event == kNoTag) {
            return false;
        }
    }
    return snap_write_record(file, saved);
}

SnapResult snap_read_dma(SnapFile& file) {
    SavedDmac saved{};
    if (!snap_read_record(file, saved)) {
        return kSnapFailed;
    }
    // Built aside, so that a failure leaves dmac as it was. The registers and the loop's callbacks
    // must both be in place before is_loadable judges the result.
    DmacState loaded;
    copy_dma_registers(saved, loaded);
    SnapResult result = kSnapOk;
    for (unsigned number = 0; number < kDmaChannelCount; ++number) {
        const SavedDmaChannel& tags = saved.channels[number];
        DmaChannel& channel = loaded.channels[number];
        result |= restore_callback(kToDeviceTags, tags.to_device, channel.to_device);
        result |= restore_callback(kFromDeviceTags, tags.from_device, channel.from_device);
        result |= restore_callback(kDmaEventTags, tags.event, channel.event);
    }
    if (!is_loadable(loaded)) {
        return kSnapFailed;
    }
    dmac = loaded;
    return result;
}

// The counts go first, as nothing else marks where the queue ends and the fired list begins. With
// 2 queued and 1 fired, the data is 8 + 3 * 16 = 56 bytes.
bool snap_write_events(SnapFile& file) {
    return snap_write_record(file, SavedEventCounts{scheduler.queued_count, scheduler.fired_count}) &&
           write_event_list(file, scheduler.queue, scheduler.queued_count) &&
           write_event_list(file, scheduler.fired, scheduler.fired_count);
}

// Whether the deadlines fit the processor's clocks is known only at the end of the load.
SnapResult snap_read_events(SnapFile& file) {
    SavedEventCounts counts{};
    if (!snap_read_record(file, counts)) {
        return kSnapFailed;
    }
    // read_event_list adds to the counts that it finds, so the old events must be gone by then. A
    // section too short for its counts has already failed above, with the scheduler untouched.
    sched_clear();
    const SnapResult result = read_event_list(file, counts.queued, scheduler.queue, scheduler.queued_count);
    // The fired records follow the queued ones in the file, hence the order of the calls.
    // kSnapFailed has all bits set, so a failure of either list survives the OR.
    return result | read_event_list(file, counts.fired, scheduler.fired, scheduler.fired_count);
}

}  // namespace mge
