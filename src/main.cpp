// The entry point of both programs. There is no command line.

#include "frontend/host/shell.h"

int main() {
    return mge::app_main();
}
