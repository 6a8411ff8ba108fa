/*
 * Runs commands as child processes and, on top of that, a private X server and the built
 * executables. Process forks, the child turns into the command through become, and the parent
 * polls it with waitpid until status_ holds its result. XServer has to learn its display number
 * before environment() is of use to a client. Program passes settings through the environment and
 * the configuration file, so configure comes before start.
 */
#include "support/program.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/host.h"
#include "platform/code_page.h"

namespace mge::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs only in the forked child and never returns. The command and environment come by value
// because putenv and argv keep pointers into the strings, which must last until execvp.
[[noreturn]] void become(std::vector<std::string> command, Environment environment, const fs::path& output) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGINT, SIG_DFL);  // a shell starts background jobs with it ignored
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, S_IRUSR | S_IWUSR);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    for (std::string& setting : environment) {
        putenv(setting.data());
    }
    std::vector<char*> arguments;
    for (std::string& word : command) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    // Reached only when execvp fails. _exit then skips the exit handlers and stdio buffers copied
    // from the parent, which would otherwise run or be written twice.
    std::perror(arguments[0]);
    _exit(EXIT_FAILURE);
}

}  // namespace

std::vector<std::string> program_command(const fs::path& program) {
    std::vector<std::string> command;
    std::istringstream emulator(MGE_EMULATOR);
    for (std::string word; emulator >> word;) {
        command.push_back(word);
    }
    command.push_back(program);
    return command;
}

bool eventually(const std::function<bool()>& condition, double max_seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Process::Process(const std::vector<std::string>& command, const Environment& environment,
                 const fs::path& output_file)
    : pid_(fork()) {
    if (pid_ == 0) {
        become(command, environment, output_file);
    }
    // With a status set, signal() sends nothing; kill with a pid of -1 would reach every process
    // the user may signal.
    if (pid_ < 0) {
        status_ = -1;
    }
}

// Asked first, so that an X server removes its socket.
Process::~Process() {
    signal(SIGTERM);
    if (!eventually([this] { return !running(); }, 5)) {
        signal(SIGKILL);
        wait();
    }
}

// After waitpid has collected the child, its pid may belong to another process, so a known status
// stops the signal.
void Process::signal(int number) const {
    if (!status_) {
        kill(pid_, number);
    }
}

bool Process::running() {
    // WNOHANG makes waitpid return 0 while the child runs. The first success collects it and
    // status_ keeps the answer for later calls: exit code 3 stays 3, SIGKILL (9) gives 137.
    if (int status = 0; !status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !status_;
}

int Process::wait() {
    eventually([this] { return !running(); });
    return status_.value_or(-1);
}

// The server picks a free display number, prints it when it is ready, and keeps its screen in a file.
XServer::XServer() : XServer(Picture::kWidth, Picture::kHeight, false) {}

XServer::XServer(int width, int height) : XServer(width, height, true) {}

// The shell's $0 is the directory and $1 the size, such as 640x480. exec keeps the shell's pid, so
// signals reach Xvfb itself, and dropping its errors leaves just the number in the output file.
// Members are destroyed in reverse order, so the window manager ends before the server.
XServer::XServer(int width, int height, bool framed)
    : width_(width),
      height_(height),
      server_({"sh", "-c", "exec Xvfb -displayfd 1 -noreset -screen 0 $1x24 -fbdir \"$0\" 2>/dev/null",
               dir_.path(), std::to_string(width) + 'x' + std::to_string(height)},
              {}, dir_ / "number") {
    // The number may be read half written; the newline tells that it is complete.
    if (!eventually([this] { return read_text(dir_ / "number").ends_with('\n'); })) {
        std::fputs("Xvfb did not start\n", stderr);
        std::abort();
    }
    display_ = ':' + std::to_string(std::stoi(read_text(dir_ / "number")));
    if (framed) {
        const fs::path ready = dir_ / "framing";
        // openbox runs the startup command once it is up, so the touched file marks it ready.
        // environment() needs display_, set above.
        window_manager_.emplace(std::vector<std::string>{"openbox", "--startup", "touch " + ready.string()},
                                environment(), dir_ / "openbox");
        if (!eventually([&] { return fs::exists(ready); })) {
            std::fputs("openbox did not start\n", stderr);
            std::abort();
        }
    }
}

void XServer::xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    Process(arguments, environment(), dir_ / "xdotool").wait();
}

void XServer::tap(int x, int y) const {
    xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

Picture XServer::screenshot() const {
    return screenshot({0, 0}, 1).value();
}

// The file is a window dump: headers, then four bytes for each pixel.
std::optional<Picture> XServer::screenshot(Point origin, int scale) const {
    const Bytes dump = read_file(dir_ / "Xvfb_screen0");
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    if (dump.size() < pixels * sizeof(u32) || origin.x < 0 || origin.y < 0 ||
        origin.x + Picture::kWidth * scale > width_ || origin.y + Picture::kHeight * scale > height_) {
        return std::nullopt;
    }
    // Counted back from the end, so the size of the headers does not matter: for 640x480 the
    // pixels are the last 1,228,800 bytes.
    const u8* screen = &dump[dump.size() - pixels * sizeof(u32)];
    const auto pixel = [&](int x, int y) { return load_le<u32>(screen + (y * width_ + x) * sizeof(u32)); };
    Picture picture{std::vector<u16>(Picture::kWidth * Picture::kHeight)};
    for (int y = 0; y < Picture::kHeight * scale; ++y) {
        for (int x = 0; x < Picture::kWidth * scale; ++x) {
            // Rounds down to the top left pixel of the square: at scale 2, x = 5 compares with 4
            // and belongs to column 2.
            const u32 dot = pixel(origin.x + x / scale * scale, origin.y + y / scale * scale);
            if (pixel(origin.x + x, origin.y + y) != dot) {
                return std::nullopt;
            }
            picture.pixels[y / scale * Picture::kWidth + x / scale] = hostscr_to_rgb565(dot);
        }
    }
    return picture;
}

std::optional<Rect> XServer::program_window() const {
    const fs::path answer = dir_ / "xwininfo";
    // The output is opened for appending, so an older answer would be found before the new one.
    fs::remove(answer);
    Process({"xwininfo", "-name", "Marigold Engine"}, environment(), answer).wait();
    const std::string text = read_text(answer);
    const auto value = [&](std::string_view label) -> std::optional<int> {
        const std::size_t at = text.find(label);
        return at == std::string::npos ? std::nullopt : std::optional(std::atoi(&text[at + label.size()]));
    };
    const auto left = value("Absolute upper-left X:");
    const auto top = value("Absolute upper-left Y:");
    const auto width = value("Width:");
    const auto height = value("Height:");
    if (!left || !top || !width || !height) {
        return std::nullopt;
    }
    return rect_at({*left, *top}, *width, *height);
}

Picture disk_request_picture() {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    rig.run_frames(2);
    return rig.picture();
}

Program::Program(const Deliverable& which) : which_(which) {
    fs::copy_file(fs::path(MGE_BUILD_DIR) / which.name, dir / which.name);
}

void Program::configure(std::string_view lines) const {
    std::string text = '[' + std::string(which_.name) + "]\n" + std::string(lines) + '\n';
    if (which_.shift_jis) {
        text = encode_text(platform::kShiftJis, decode_text(platform::kUtf8, text).value()).value();
    }
    write_text(dir / which_.config_file, text);
}

Environment Program::full_environment(const Environment& extra) const {
    // The dummy drivers, none of the user's display settings, and no report of leaks: the libraries beneath
    // SDL keep memory to the end, which is not ours to report.
    Environment environment{"SDL_VIDEODRIVER=dummy",
                            "SDL_AUDIODRIVER=dummy",
                            "DISPLAY",
                            "WAYLAND_DISPLAY",
                            "MARIGOLD_SCREEN",
                            "ASAN_OPTIONS=detect_leaks=0",
                            "XDG_RUNTIME_DIR=" + runtime_dir_.path().string()};
    // putenv works through the list in order, so what comes last wins: DISPLAY is removed and then
    // set again by an X server's DISPLAY=:5.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// emplace first destroys an earlier Process, which ends a run still going, and then starts the new
// one. The output file is not emptied in between, so it holds the text of both runs.
Process& Program::start(const Environment& environment) {
    return process_.emplace(program_command(dir / which_.name), full_environment(environment),
                            runtime_dir_ / "output");
}

Process Program::start_another(const Environment& environment) const {
    return {program_command(dir / which_.name), full_environment(environment), runtime_dir_ / "output"};
}

}  // namespace mge::test
