/*
 * Asks the system about a C stream, through the console API on Windows and isatty or ioctl
 * elsewhere.
 */
#include "base/platform/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
bool isTerminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

int terminalColumns(std::FILE *stream)
{
    if (!isTerminal(stream))
        return 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!GetConsoleScreenBufferInfo(handle, &info))
        return 0;
    // Both edges are inclusive: Left 0 and Right 79 give 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}
#else
#include <sys/ioctl.h>
#include <unistd.h>
bool isTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

int terminalColumns(std::FILE *stream)
{
    winsize size{};
    // This fails for a pipe or file, so no separate isTerminal check is needed.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}
#endif
