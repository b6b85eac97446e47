// Leak and soak runs in one process: thousands of Starts and About boxes (the sanitizer build's
// LeakSanitizer reports anything left over when the process ends), and a long run of ticks at
// the 1 ms floor whose memory must not grow. Growth, not time, is what fails these tests.
#include "KeyCodes.h"
#include "UFormMain.h"
#include "Udiamonds.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QtTest>
#include <fstream>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ASAN 1
#endif
#ifdef KELVANE_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

constexpr int starts = 10000;
constexpr int aboutBoxes = 1000;
constexpr long defaultTicks = 1000000;
constexpr long warmUp = 10000;
constexpr long allowedGrowth = 8L << 20; // 8 MiB: far above noise, far below a leak per step
constexpr int floorPresses = 5;          // 500 ms down to the 1 ms floor

// The memory the process holds: the live heap under AddressSanitizer (whose quarantine would
// otherwise look like growth), the resident set elsewhere.
long memoryInUse() {
#ifdef KELVANE_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

// The number of ticks for the long run; the sanitizer build sets a smaller one.
long tickCount() {
    bool ok = false;
    const long n = qEnvironmentVariable("KELVANE_SOAK_TICKS").toLong(&ok);
    return ok && n > 0 ? n : defaultTicks;
}

void trigger(TFormMain& w, const char* name) {
    triggerMenuItem(w, name);
}

QString growth(long before, long after) {
    return QString("memory %1 KiB before, %2 KiB after").arg(before / 1024).arg(after / 1024);
}

} // namespace

class TestWindowSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void manyStarts() {
        TFormMain w;
        w.show();
        long before = 0;
        for (int k = 0; k < starts; ++k) {
            if (k == starts / 10) {
                QCoreApplication::processEvents();
                before = memoryInUse();
            }
            trigger(w, "N2");
            QVERIFY(w.board != nullptr);
            w.board->ontick();
        }
        QCoreApplication::processEvents();
        const long after = memoryInUse();
        qInfo("%d Starts: %s", starts, qPrintable(growth(before, after)));
        QVERIFY2(after - before < allowedGrowth, qPrintable(growth(before, after)));
    }

    void manyAboutBoxes() {
        TFormMain w;
        w.show();
        trigger(w, "N2");
        long before = 0;
        for (int k = 0; k < aboutBoxes; ++k) {
            if (k == aboutBoxes / 10)
                before = memoryInUse();
            QTimer::singleShot(0, [] {
                if (FormAbout)
                    FormAbout->close();
            });
            trigger(w, "N9");
            QVERIFY(FormAbout == nullptr);
        }
        QCoreApplication::processEvents();
        const long after = memoryInUse();
        qInfo("%d About boxes: %s", aboutBoxes, qPrintable(growth(before, after)));
        QVERIFY2(after - before < allowedGrowth, qPrintable(growth(before, after)));
        QVERIFY(w.findChildren<TFormAbout*>().isEmpty());
    }

    // Ticks at the fastest speed, driven directly; a finished game is restarted at once. The
    // pieces are nudged sideways now and then so that the games fill the well unevenly.
    void ticksAtTheFloor() {
        TFormMain w;
        w.show();
        trigger(w, "N2");
        for (int k = 0; k < floorPresses; ++k)
            trigger(w, "N11");
        QCOMPARE(w.board->getinterval(), 1u);
        const long ticks = tickCount();
        long before = 0;
        long restarts = 0;
        for (long k = 0; k < ticks; ++k) {
            if (k == std::min(warmUp, ticks / 10))
                before = memoryInUse();
            TDispGroup& b = *w.board;
            if (k % 4 == 0)
                b.dokey(k / 64 % 3 == 0 ? vkLeft : k / 64 % 3 == 1 ? vkRight : vkUp);
            b.ontick();
            if (!b.getrunning()) {
                trigger(w, "N13");
                ++restarts;
            }
        }
        QCoreApplication::processEvents();
        const long after = memoryInUse();
        qInfo("%ld ticks, %ld games: %s", ticks, restarts + 1, qPrintable(growth(before, after)));
        QVERIFY2(after - before < allowedGrowth, qPrintable(growth(before, after)));
        QCOMPARE(w.board->getinterval(), 1u);
    }

    // Exit at the end of it all leaves nothing running.
    void exitAfterAll() {
        TFormMain w;
        w.show();
        trigger(w, "N2");
        trigger(w, "N7");
        QVERIFY(w.board == nullptr);
        QVERIFY(!w.isVisible());
        QTest::qWait(5);
    }
};

QTEST_MAIN(TestWindowSoak)
#include "test_window_soak.moc"
