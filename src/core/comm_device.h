// The back ends to which the RS-232C port, the printer port and the MIDI interface hand their bytes.
// A port asks the front end for one with cdev_create (core/host.h) and owns it through a CommHandle.

#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/types.h"

namespace mge {

enum class CommKind : u32 { Null = 0, MidiOut = 2, PrinterDac = 3 };

enum class CommPortId : u32 { Rs232c = 0, Printer = 3, Midi = 4 };

enum class CommMessage : u32 {
    Reset = 0,     // takes no block
    SetState = 1,  // takes over the state in the block
    GetState = 2,  // fills the block
};

// A back end's own state. The state file stores it as: total size, tag, two zero words, payload.
struct CommStateBlock {
    static constexpr u32 kHeaderSize = 16;

    std::array<char, 4> tag{};
    std::vector<u8> payload;

    u32 total_size() const { return kHeaderSize + static_cast<u32>(payload.size()); }
};

// A back end overrides what it supports; as it stands, this class absorbs all traffic.
class CommDevice {
public:
    // The modem lines are active low: nothing is connected.
    static constexpr u8 kStatusUnconnected = 0xF0;

    explicit CommDevice(CommKind kind) : kind_(kind) {}
    CommDevice(const CommDevice&) = delete;
    CommDevice& operator=(const CommDevice&) = delete;
    virtual ~CommDevice() = default;

    CommKind kind() const { return kind_; }

    // The next received byte, if one waits.
    virtual std::optional<u8> read() { return std::nullopt; }
    // The bytes that went out with this one: a back end may hold them back until a message is whole.
    virtual u32 write(u8 /*byte*/) { return 0; }
    virtual u8 status() { return kStatusUnconnected; }
    // True when the message was understood and carried out.
    virtual bool message(CommMessage /*message*/, CommStateBlock* /*block*/) { return false; }

private:
    CommKind kind_;
};

// Frees a back end, unless it is the null device that all ports share.
struct CommReleaser {
    bool shared = false;

    CommReleaser() = default;
    // Lets the result of std::make_unique<SomeBackEnd>() become a CommHandle.
    template <typename BackEnd>
    CommReleaser(std::default_delete<BackEnd> /*owner*/) {}  // NOLINT(google-explicit-constructor)

    void operator()(CommDevice* device) const {
        if (!shared) {
            std::default_delete<CommDevice>()(device);
        }
    }
};

using CommHandle = std::unique_ptr<CommDevice, CommReleaser>;

inline CommHandle cdev_null_device() {
    static CommDevice null_device(CommKind::Null);
    CommReleaser keep;
    keep.shared = true;
    return {&null_device, keep};
}

// Leaves the handle empty. An empty handle is ignored.
inline void cdev_release(CommHandle& device) {
    device.reset();
}

}  // namespace mge
