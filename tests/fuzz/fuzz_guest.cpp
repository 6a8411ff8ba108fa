// Runs arbitrary guests: code, port traffic and BIOS calls, on every model and sound board.

#include <cstdio>
#include <cstdlib>

#include "fuzz/sealed_host.h"
#include "fuzz/session.h"
#include "machine/machine.h"
#include "machine/statefile/state_file.h"

namespace mge::fuzz {

namespace {

// The checks that keep a damaged state file out must let in whatever a guest can bring about.
void save_and_resume() {
    constexpr std::string_view kPath = "program.sav";
    limit_file_size(SIZE_MAX);
    const bool saved = snap_save(kPath);
    machine_reset();
    if (!saved || snap_load(kPath) != kSnapOk) {
        std::fputs("a state that a guest reached cannot be resumed\n", stderr);
        std::abort();
    }
}

}  // namespace

}  // namespace mge::fuzz

extern "C" int LLVMFuzzerTestOneInput(const mge::u8* data, std::size_t size) {
    mge::fuzz::Input input({data, size});
    mge::fuzz::Session session(input);
    session.choose_machine();
    session.start();
    session.insert_floppies();
    const bool resumes = input.one_in(3);
    session.play();
    if (resumes) {
        mge::fuzz::save_and_resume();
    }
    session.watch_and_listen();
    return 0;
}
