// A POSIX-only call in tool code, behind a header that Windows has too: the Windows
// portability check must refuse it.
#include <unistd.h>

int startHelper()
{
    return int(::fork());
}
