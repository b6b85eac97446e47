// Windows Kelvane started as Explorer or the Start menu starts it: a program of the GUI
// subsystem with no console and no standard handles. What it would print goes to a message box
// titled "Kelvane" instead; once the box is closed, the program ends with its documented status.
// The real program beside this test is started, its box read through the Windows API, and its
// OK button pressed.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <windows.h>

namespace {

constexpr int boxTimeoutMs = 20000;
constexpr DWORD exitTimeoutMs = 10000;
constexpr int pollMs = 50;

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
    void answersInAMessageBox_data();
    void answersInAMessageBox();
};

void WindowsStart::answersInAMessageBox_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text"); // how the box's text starts
    QTest::addColumn<int>("status");
    QTest::newRow("--help") << "--help" << "Usage: kelvane [options]" << 0;
    QTest::newRow("--version") << "--version" << "Kelvane 2.9" << 0;
    QTest::newRow("an unknown option") << "--frobnicate" << "kelvane: unknown option '--frobnicate'" << 2;
    QTest::newRow("an argument") << "level2" << "kelvane: unexpected argument 'level2'" << 2;
}

void WindowsStart::answersInAMessageBox() {
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(int, status);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane.exe");
    std::wstring commandLine = (QStringLiteral("\"kelvane.exe\" ") + option).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup); // no standard handles, as Explorer gives none
    PROCESS_INFORMATION started{};
    QVERIFY2(CreateProcessW(reinterpret_cast<const wchar_t*>(program.utf16()), commandLine.data(), nullptr,
                            nullptr, FALSE, 0, nullptr, nullptr, &startup, &started),
             qPrintable(program + QStringLiteral(" did not start")));
    Box box;
    for (const QDeadlineTimer deadline(boxTimeoutMs); !box.window && !deadline.hasExpired(); QTest::qSleep(pollMs))
        box = findBox(started.dwProcessId);
    if (box.window)
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
    const bool ended = WaitForSingleObject(started.hProcess, exitTimeoutMs) == WAIT_OBJECT_0;
    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    if (!ended)
        TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    QVERIFY2(box.window, "no message box appeared");
    QCOMPARE(box.title, QStringLiteral("Kelvane"));
    QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
    QVERIFY2(ended, "the program did not end once its box was closed");
    QCOMPARE(static_cast<int>(exitCode), status);
}

QTEST_GUILESS_MAIN(WindowsStart)
#include "test_windows_start.moc"
