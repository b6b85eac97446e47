// Windows Kelvane started as Explorer or the Start menu starts it: a program of the GUI
// subsystem with no console and no standard handles. What it would print goes to a message box
// titled "Kelvane" instead; once the box is closed, the program ends with its documented status.
// The real program beside this test is started, its box read through the Windows API, and its
// OK button pressed. Started from a console prompt instead (here: from this test, given a
// console of its own, as cmd.exe has one), the same answers are written in that console; and
// with its output redirected (kelvane --help > file), in the file.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <utility>
#include <windows.h>

namespace {

constexpr int boxTimeoutMs = 20000;
constexpr DWORD exitTimeoutMs = 10000;
constexpr int pollMs = 50;

// kelvane.exe beside this test, started with `arguments` as Explorer and cmd.exe start a
// program of the GUI subsystem: with no standard handles, or with cmd.exe's own standard
// handles inherited when its output is redirected (`output`, as "kelvane --help > file").
PROCESS_INFORMATION startKelvane(const QString& arguments, DWORD flags = 0, HANDLE output = nullptr) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane.exe");
    std::wstring commandLine = (QStringLiteral("\"kelvane.exe\" ") + arguments).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // Wine hands this process's standard handles on to the program: they are what it is given.
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = GetStdHandle(streams[i]);
        SetStdHandle(streams[i], i == 0 ? nullptr : output);
    }
    const bool ok = CreateProcessW(reinterpret_cast<const wchar_t*>(program.utf16()), commandLine.data(), nullptr,
                                   nullptr, output != nullptr, flags, nullptr, nullptr, &startup, &started);
    for (int i = 0; i < 3; ++i)
        SetStdHandle(streams[i], saved[i]);
    if (!ok)
        qFatal("%s did not start", qPrintable(program));
    return started;
}

// Waits for a started program's end: whether it ended in time, and its exit status.
std::pair<bool, int> ending(const PROCESS_INFORMATION& started) {
    const bool ended = WaitForSingleObject(started.hProcess, exitTimeoutMs) == WAIT_OBJECT_0;
    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    if (!ended)
        TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {ended, static_cast<int>(exitCode)};
}

// The text of this process's console, its lines without the spaces that fill them.
QString consoleText() {
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    QStringList lines;
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        QString line = QString::fromWCharArray(row.data(), static_cast<qsizetype>(read));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
    }
    CloseHandle(console);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// A message box of the program: its title and its texts.
struct Box {
    HWND window = nullptr;
    QString title;
    QString text;
};

QString windowText(HWND window) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
    return QString::fromWCharArray(buffer);
}

QString className(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    return QString::fromWCharArray(buffer);
}

// The shown dialog window of process `pid`, with the texts of its static controls.
Box findBox(DWORD pid) {
    struct Search {
        DWORD pid;
        Box box;
    } search{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.pid || !IsWindowVisible(window) || className(window) != QLatin1String("#32770"))
                return TRUE;
            s.box.window = window;
            s.box.title = windowText(window);
            EnumChildWindows(
                window,
                [](HWND child, LPARAM text) -> BOOL {
                    if (className(child).compare(QLatin1String("Static"), Qt::CaseInsensitive) == 0)
                        *reinterpret_cast<QString*>(text) += windowText(child);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&s.box.text));
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box;
}

} // namespace

class WindowsStart : public QObject {
    Q_OBJECT

private slots:
    void answersInAMessageBox_data() { answers(); }
    void answersInAMessageBox();
    void answersInTheConsole_data() { answers(); }
    void answersInTheConsole();
    void answersInARedirectedOutput_data() { answers(); }
    void answersInARedirectedOutput();

private:
    static void answers();
};

void WindowsStart::answers() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text"); // how the answer starts
    QTest::addColumn<int>("status");
    QTest::newRow("--help") << "--help" << "Usage: kelvane [options]" << 0;
    QTest::newRow("--version") << "--version" << "Kelvane 2.9" << 0;
    QTest::newRow("an unknown option") << "--frobnicate" << "kelvane: unknown option '--frobnicate'" << 2;
    QTest::newRow("an argument") << "level2" << "kelvane: unexpected argument 'level2'" << 2;
    // Named whole, not in the question marks of a code page that lacks its letters.
    QTest::newRow("an argument in Chinese, with a letter of Latin-1")
        << QString::fromUtf8("第二关é") << QString::fromUtf8("kelvane: unexpected argument '第二关é'") << 2;
}

void WindowsStart::answersInAMessageBox() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(int, status);
    // Explorer has no console for the program to write in.
    FreeConsole();
    const PROCESS_INFORMATION started = startKelvane(option);
    Box box;
    for (const QDeadlineTimer deadline(boxTimeoutMs); !box.window && !deadline.hasExpired(); QTest::qSleep(pollMs))
        box = findBox(started.dwProcessId);
    if (box.window)
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
    const auto [ended, exitCode] = ending(started);
    QVERIFY2(box.window, "no message box appeared");
    QCOMPARE(box.title, QStringLiteral("Kelvane"));
    QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
    QVERIFY2(ended, "the program did not end once its box was closed");
    QCOMPARE(exitCode, status);
}

void WindowsStart::answersInTheConsole() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(int, status);
    FreeConsole();
    QVERIFY2(AllocConsole(), "no console for the program to write in");
    // Windows gives a program of the GUI subsystem no console of its parent's, which Wine 8
    // does unless told.
    const PROCESS_INFORMATION started = startKelvane(option, DETACHED_PROCESS);
    // A program that shows a box instead does not end by itself.
    const bool endedAlone = WaitForSingleObject(started.hProcess, exitTimeoutMs) == WAIT_OBJECT_0;
    const Box box = endedAlone ? Box{} : findBox(started.dwProcessId);
    const auto [ended, exitCode] = ending(started);
    const QString written = consoleText();
    FreeConsole();
    QVERIFY2(!box.window, qPrintable(QStringLiteral("a message box instead: ") + box.text));
    QVERIFY2(ended, "the program did not end");
    QVERIFY2(written.startsWith(text), qPrintable(QStringLiteral("the console holds: ") + written));
    QCOMPARE(exitCode, status);
}

void WindowsStart::answersInARedirectedOutput() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(int, status);
    FreeConsole();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    QVERIFY(CreatePipe(&readEnd, &writeEnd, &inherited, 1 << 16));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const PROCESS_INFORMATION started = startKelvane(option, 0, writeEnd);
    CloseHandle(writeEnd);
    const bool endedAlone = WaitForSingleObject(started.hProcess, exitTimeoutMs) == WAIT_OBJECT_0;
    const Box box = endedAlone ? Box{} : findBox(started.dwProcessId);
    const auto [ended, exitCode] = ending(started);
    QByteArray written;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        written.append(buffer, static_cast<qsizetype>(read));
    CloseHandle(readEnd);
    QVERIFY2(!box.window, qPrintable(QStringLiteral("a message box instead: ") + box.text));
    QVERIFY2(ended, "the program did not end");
    // In bytes of the program's code page, UTF-8.
    QVERIFY2(QString::fromUtf8(written).startsWith(text), written.constData());
    QCOMPARE(exitCode, status);
}

QTEST_GUILESS_MAIN(WindowsStart)
#include "test_windows_start.moc"
