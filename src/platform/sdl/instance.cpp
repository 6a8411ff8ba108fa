// One instance for each user. The claim is a record lock on an empty file: the kernel drops it when
// the process ends in whatever way, and tells a second start whom to signal.

#include "platform/sdl/instance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/window.h"

namespace mge::platform {

namespace {

constexpr int kRaiseSignal = SIGUSR1;

std::atomic<bool> raise_requested;

std::string lock_path(std::string_view name) {
    const std::string file = '/' + std::string(name) + '-' + std::to_string(getuid()) + ".lock";
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (const char* folder = std::getenv(variable); folder && access(folder, W_OK) == 0) {
            return folder + file;
        }
    }
    return "/tmp" + file;
}

// In a shared folder another user could have put something under the name; that is no claim.
int open_own_file(const std::string& path) {
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    struct stat info {};
    if (file >= 0 && (fstat(file, &info) != 0 || info.st_uid != getuid())) {
        close(file);
        return -1;
    }
    return file;
}

}  // namespace

bool instance_claim(std::string_view name) {
    std::signal(kRaiseSignal, [](int) { raise_requested = true; });

    // The file stays open for as long as the process lives.
    const int file = open_own_file(lock_path(name));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    if (file < 0 || fcntl(file, F_SETLK, &lock) == 0) {
        return true;
    }
    if (fcntl(file, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) {
        return true;  // this file system has no locks, or the holder has just gone
    }
    if (lock.l_pid > 0) {
        kill(lock.l_pid, kRaiseSignal);
    }
    return false;
}

bool instance_take_raise_request() {
    return raise_requested.exchange(false);
}

}  // namespace mge::platform
