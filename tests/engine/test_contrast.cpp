// How well a colour reads on another, and the ink a colour is moved to where it does not read.

#include "Contrast.h"
#include "LinkInks.h"

#include <QtTest>
#include <cmath>

class TestContrast : public QObject {
    Q_OBJECT

private slots:
    // The ratios as the guidelines give them: 21 for black on white, 1 for a colour on itself,
    // and the About box's link colour on a dark theme's button face, which does not read.
    void contrastRatios_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same grey") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
        QTest::newRow("link on a dark face") << QColor(0x3C, 0x3C, 0x78) << QColor(0x32, 0x32, 0x32) << 1.29;
        QTest::newRow("middle grey on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    }
    void contrastRatios() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
    }

    // A colour that reads is kept; one that does not is moved towards white on a dark ground and
    // towards black on a light one, only as far as it must, keeping its hue: the About box's
    // links on every face of the table, and a pale ink on white.
    void readableInk_data() {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("drawn");
        for (const LinkInks& row : linkInks) {
            QTest::addRow("link on %s", row.face) << linkColour << row.window << row.link;
            QTest::addRow("visited on %s", row.face) << visitedColour << row.window << row.visited;
        }
        QTest::newRow("pale on white") << QColor(0xC0, 0xC0, 0xFF) << QColor(Qt::white) << QColor(0x73, 0x73, 0x98);
        QTest::newRow("pale on dark") << QColor(0xC0, 0xC0, 0xFF) << QColor(0x32, 0x32, 0x32) << QColor(0xC0, 0xC0, 0xFF);
    }
    void readableInk() {
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        QFETCH(QColor, drawn);
        QCOMPARE(ReadableOn(ink, ground), drawn);
        // The table itself: it reads, and where the ink was moved, just enough and the same hue.
        QVERIFY(wcagRatio(drawn, ground) >= 4.5);
        if (drawn != ink) {
            QVERIFY2(wcagRatio(drawn, ground) < 4.6, qPrintable(drawn.name()));
            QCOMPARE(drawn.hslHue() / 10, ink.hslHue() / 10);
        }
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "test_contrast.moc"
