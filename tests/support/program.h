// The real executables, run as a user would: each in a folder of its own, under a private X server or
// with SDL's dummy drivers.

#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "support/files.h"
#include "support/rig.h"

namespace mge::test {

struct Deliverable {
    const char* name;  // of the executable and of its configuration section
    const char* config_file;
    bool shift_jis;
};
constexpr Deliverable kUtf8Program{"MarigoldEngineCE", "mgece.cfg", false};
constexpr Deliverable kShiftJisProgram{"MarigoldEngine", "mge.cfg", true};
constexpr Deliverable kBothPrograms[] = {kUtf8Program, kShiftJisProgram};

// "NAME=value" on top of the test's own environment; a bare "NAME" removes the variable.
using Environment = std::vector<std::string>;

// The command that starts an executable of this build: cross-built, it runs through the emulator that runs
// the tests themselves.
std::vector<std::string> program_command(const std::filesystem::path& program);

// Polls in real time; the limit is only there to end a test that has failed.
bool eventually(const std::function<bool()>& condition, double max_seconds = 60);

// A child process, killed if it outlives this object.
class Process {
public:
    Process(const std::vector<std::string>& command, const Environment& environment,
            const std::filesystem::path& output_file);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void signal(int number) const;
    bool running();
    // The exit code, 128 + the signal that ended it, or -1 when it does not end.
    int wait();

private:
    pid_t pid_;
    std::optional<int> status_;
};

// Xvfb with a screen of 640x480, which the program's window fills, and no window manager; or a desktop
// of another size, where a window manager frames the window.
class XServer {
public:
    XServer();
    XServer(int width, int height);

    [[nodiscard]] Environment environment() const { return {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11"}; }
    // Such as {"key", "F11"}.
    void xdotool(std::vector<std::string> arguments) const;
    void tap(int x, int y) const;
    // The top left 640x480 of the screen.
    [[nodiscard]] Picture screenshot() const;
    // The 640x480 dots from `origin` on, each taken as a square of `scale` pixels; nothing when one of the
    // squares is not all of one colour.
    [[nodiscard]] std::optional<Picture> screenshot(Point origin, int scale) const;
    // Where the inside of the program's window stands on the screen; nothing while there is none.
    [[nodiscard]] std::optional<Rect> program_window() const;

private:
    XServer(int width, int height, bool framed);

    TempDir dir_;
    int width_;
    int height_;
    Process server_;
    std::string display_;
    std::optional<Process> window_manager_;
};

// What a program without a disk comes to show, worked out on a rig.
Picture disk_request_picture();

class Program {
public:
    explicit Program(const Deliverable& which = kUtf8Program);

    // Writes the configuration file from key lines in UTF-8.
    void configure(std::string_view lines) const;
    [[nodiscard]] std::string configuration() const { return read_text(dir / which_.config_file); }

    // With the dummy drivers, unless `environment` says otherwise. It can be started again after it ended.
    Process& start(const Environment& environment = {});
    // Another process from the same folder, for the same user.
    [[nodiscard]] Process start_another(const Environment& environment = {}) const;
    // Its standard output and standard error so far.
    [[nodiscard]] std::string output() const { return read_text(runtime_dir_ / "output"); }

    TempDir dir;  // the program directory

private:
    [[nodiscard]] Environment full_environment(const Environment& extra) const;

    Deliverable which_;
    TempDir runtime_dir_;
    std::optional<Process> process_;
};

}  // namespace mge::test
