#include "ConsoleOutput.h"

#include <cstdio>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

void write(std::FILE* stream, const QString& text) {
    if (!text.isEmpty()) {
        std::fputs(text.toLocal8Bit().constData(), stream);
        std::fflush(stream);
    }
}

#if defined(Q_OS_WIN)
// A console takes UTF-16 whatever its code page, so every character arrives as written.
void writeConsole(HANDLE console, const QString& text) {
    DWORD written = 0;
    if (!text.isEmpty()) {
        WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.utf16()), static_cast<DWORD>(text.size()),
                      &written, nullptr);
    }
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Standard output or standard error, to a console as UTF-16, to a file or a pipe in bytes.
void writeStandard(DWORD which, std::FILE* stream, const QString& text) {
    const HANDLE handle = GetStdHandle(which);
    if (isConsole(handle)) {
        writeConsole(handle, text);
    } else {
        write(stream, text);
    }
}

// Whether the program was given a console or a standard output (a pipe, a file) by the program
// that started it: cmd.exe hands a redirected output on as its own standard handle.
bool hasStandardOutput() {
    if (GetConsoleWindow() != nullptr)
        return true;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return (startup.dwFlags & STARTF_USESTDHANDLES) != 0 ||
           (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN);
}
// The console of the program that started this one (cmd.exe, PowerShell), if it has one.
bool writeParentConsole(const QString& out, const QString& err) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    const bool opened = console != INVALID_HANDLE_VALUE;
    if (opened) {
        writeConsole(console, out);
        writeConsole(console, err);
        CloseHandle(console);
    }
    FreeConsole();
    return opened;
}

void showMessageBox(const QString& out, const QString& err) {
    const QString& text = err.isEmpty() ? out : err;
    const UINT icon = err.isEmpty() ? MB_ICONINFORMATION : MB_ICONERROR;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), L"Kelvane",
                MB_OK | MB_TOPMOST | MB_SETFOREGROUND | icon);
}
#endif

} // namespace

void showProgramAnswer(const QString& out, const QString& err) {
#if defined(Q_OS_WIN)
    if (hasStandardOutput()) {
        writeStandard(STD_OUTPUT_HANDLE, stdout, out);
        writeStandard(STD_ERROR_HANDLE, stderr, err);
    } else if (!writeParentConsole(out, err)) {
        showMessageBox(out, err);
    }
#else
    write(stdout, out);
    write(stderr, err);
#endif
}
