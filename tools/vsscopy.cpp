// vsscopy SOURCE TARGET [LOCKWAITSECONDS]: copies a file that another program holds open (through the Tolvane
// library), waiting at most LOCKWAITSECONDS (default 10) for a writer's lock to go. An existing TARGET is replaced
// only by a complete copy. Exit code 0 when the copy was made; the caller judges by the target's size.
#include "Tolvane.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    constexpr int DefaultLockWaitSeconds = 10;
    char* end = nullptr;
    const long wait = argc == 4 ? std::strtol(argv[3], &end, 10) : DefaultLockWaitSeconds;
    if ((argc != 3 && argc != 4) || (argc == 4 && (*argv[3] == '\0' || *end != '\0' || wait < 0 || wait > 3600))) {
        std::fprintf(stderr, "usage: vsscopy SOURCE TARGET [LOCKWAITSECONDS]\n");
        return 2;
    }
    return Tolvane(argv[1], argv[2], 0, int(wait)) ? 0 : 1;
}
