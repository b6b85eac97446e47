// Every text of the windows reads exactly as written, whatever the locale the program runs
// in, and the fonts in use can show every character of it.

#include "ImageControl.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

namespace {

// True when every character of `text` has a glyph in `font` or in one of its fallbacks.
bool fontsCanShow(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return !layout.glyphRuns().isEmpty();
}

QString joined(std::initializer_list<const char16_t*> lines) {
    QStringList all;
    for (const char16_t* line : lines)
        all << QString::fromUtf16(line);
    return all.join(u'\n');
}

} // namespace

class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void mainWindowTexts_data();
    void mainWindowTexts();
    void aboutBoxTexts_data();
    void aboutBoxTexts();
    void drawnTexts();
};

void TestTexts::mainWindowTexts_data() {
    QTest::addColumn<QString>("name"); // a menu or menu item; empty for the window title
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << "" << QStringLiteral("Kelvane(简洁版)");
    QTest::newRow("N1") << "N1" << QStringLiteral("游戏");
    QTest::newRow("N2") << "N2" << QStringLiteral("开始");
    QTest::newRow("N13") << "N13" << QStringLiteral("重新开始");
    QTest::newRow("N21") << "N21" << QStringLiteral("暂停/继续");
    QTest::newRow("N5") << "N5" << QStringLiteral("设置");
    QTest::newRow("N10") << "N10" << QStringLiteral("速度减慢100ms");
    QTest::newRow("N11") << "N11" << QStringLiteral("速度加快100ms");
    QTest::newRow("N12") << "N12" << QStringLiteral("正常速度(500ms)");
    QTest::newRow("N14") << "N14" << QStringLiteral("网格(显示/关闭)");
    QTest::newRow("N9") << "N9" << QStringLiteral("关于");
    QTest::newRow("N7") << "N7" << QStringLiteral("退出");
}

void TestTexts::mainWindowTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    WindowFixture w;
    QString shown;
    QFont font = w->font();
    if (name.isEmpty()) {
        shown = w->windowTitle();
    } else if (auto* menu = w->findChild<QMenu*>(name)) {
        shown = menu->title();
        font = menu->font();
    } else {
        QAction* item = w.action(name.toLatin1().constData());
        QVERIFY(item);
        shown = item->text();
    }
    QCOMPARE(shown, text);
    QVERIFY(fontsCanShow(shown, font));
}

void TestTexts::aboutBoxTexts_data() {
    QTest::addColumn<QString>("name"); // a label, memo or button; empty for the caption
    QTest::addColumn<QString>("text");
    QTest::newRow("caption") << "" << QStringLiteral("关于");
    QTest::newRow("Label1") << "Label1" << QStringLiteral("Kelvane(简洁版)");
    QTest::newRow("Label2") << "Label2" << QStringLiteral("(Ver $V$)");
    QTest::newRow("Label5") << "Label5" << QStringLiteral("主页:");
    QTest::newRow("Label6") << "Label6" << QStringLiteral("邮箱:");
    QTest::newRow("Button1") << "Button1" << QStringLiteral("关闭");
    QTest::newRow("Memo1") << "Memo1"
                           << joined({
                                  u"游戏控制：  ",
                                  u"    ←、→       左右移动方块",
                                  u"    ↑、空格   方块变形",
                                  u"    ↓               方块下落",
                              });
    QTest::newRow("Memo2") << "Memo2"
                           << joined({
                                  u"Game Control:  ",
                                  u"  left, right key     move around the box",
                                  u"  up,Space key   block deformation",
                                  u"  down key          the whereabouts of the box",
                                  u"",
                              });
}

void TestTexts::aboutBoxTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    TFormAbout box;
    QString shown;
    QFont font = box.font();
    if (name.isEmpty()) {
        shown = box.windowTitle();
    } else if (auto* label = box.findChild<QLabel*>(name)) {
        shown = label->text();
        font = label->font();
    } else if (auto* memo = box.findChild<QPlainTextEdit*>(name)) {
        shown = memo->toPlainText();
    } else {
        auto* button = box.findChild<QPushButton*>(name);
        QVERIFY(button);
        shown = button->text();
    }
    QCOMPARE(shown, text);
    for (const QString& line : shown.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(fontsCanShow(line, font), qPrintable(line));
}

void TestTexts::drawnTexts() {
    // The board writes its score and its game-over text in the canvas font, Arial.
    QFont canvasFont(QStringLiteral("Arial"));
    // (The check itself tells a character no font has.)
    QVERIFY(!fontsCanShow(QString::fromUcs4(U"\U0010FFFD"), canvasFont));
    for (const QString& text : {QStringLiteral("得分:0"), QStringLiteral("失败!")})
        QVERIFY2(fontsCanShow(text, canvasFont), qPrintable(text));
    // And what is written shows: the score text has ink where its first character goes.
    WindowFixture w;
    w.start();
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 14; ++x)
            ink += w.pixel(x, y) != clWhite ? 1 : 0;
    QVERIFY(ink > 10);
}

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
