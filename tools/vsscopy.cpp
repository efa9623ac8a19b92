// vsscopy SOURCE TARGET: copies a file that another program holds open (through the Tolvane library).
// Exit code 0 when the copy was made; the caller judges by the target's size.
#include "Tolvane.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vsscopy SOURCE TARGET\n");
        return 2;
    }
    return Tolvane(argv[1], argv[2], 0) ? 0 : 1;
}
