// The game as a screen reader finds it: its accessible tree read through AT-SPI on a private
// D-Bus session, while the game runs on Xvfb and is played with real clicks and keys. Menu
// items must read as their captions, the About box's texts must be readable while it is open,
// and the board must say whether a game is running, paused or over, and the score.
//
// Texts come from the About box built here (offscreen) where the build decides them, and are
// written out where they are the game's own words.

#include "Accessibility.h"
#include "GameMenu.h"
#include "RunningGame.h"
#include "UnitFormAbout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto screenTimeout = 5s;
constexpr auto treeTimeout = 10s;
const QString aboutCaption = QStringLiteral("关于");
const QString boardName = QStringLiteral("游戏区");

QString describe(const QList<AccessibleNode>& tree) {
    QStringList lines;
    for (const AccessibleNode& node : tree) {
        lines << QStringLiteral("%1%2 \"%3\" [%4]%5")
                     .arg(QString(node.depth * 2, QLatin1Char(' ')), node.role, node.name, node.description,
                          node.showing ? QString() : QStringLiteral(" (not showing)"));
    }
    return lines.join(QLatin1Char('\n'));
}

// The first showing object of that name (and role, when given).
const AccessibleNode* named(const QList<AccessibleNode>& tree, const QString& name, const QString& role = {}) {
    for (const AccessibleNode& node : tree) {
        if (node.name == name && node.showing && (role.isEmpty() || node.role == role)) {
            return &node;
        }
    }
    return nullptr;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void menuItemsReadAsTheirCaptions();
    void aboutBoxTextsAreReadable();
    void boardTellsScoreAndState_data();
    void boardTellsScoreAndState();

private:
    // The game's tree once `condition` holds; fails the test with the tree when it does not.
    QList<AccessibleNode> tree(const TreeCondition& condition = {});

    SessionBus bus_;
    RunningGame game_;
    QList<QRect> captions_;
    QList<AccessibleNode> lastTree_;
    QString treeFailure_;
};

QList<AccessibleNode> AccessibilityTest::tree(const TreeCondition& condition) {
    lastTree_ = accessibleTree(bus_, game_.process().processId(), condition, treeTimeout, &treeFailure_);
    return lastTree_;
}

void AccessibilityTest::initTestCase() {
    const QString bus = bus_.start();
    QVERIFY2(bus.isEmpty(), qPrintable(bus));
    game_.display().setSessionBus(bus_.address());
    // Qt joins the accessibility bus only when asked to; no screen reader runs to ask it.
    game_.display().setClientVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    const QString failure = game_.start(QStringLiteral(KELVANE_EXECUTABLE), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    captions_ = menu::waitForCaptions(game_);
    QVERIFY2(captions_.size() == menu::captionCount,
             qPrintable(QStringLiteral("%1 captions on the menu bar").arg(captions_.size())));
}

void AccessibilityTest::cleanupTestCase() {
    game_.stop();
    bus_.stop();
}

void AccessibilityTest::menuItemsReadAsTheirCaptions() {
    const QList<AccessibleNode> nodes = tree();
    QVERIFY2(treeFailure_.isEmpty(), qPrintable(treeFailure_));
    // Those on the bar and those in the closed menus, in the order they are listed.
    QStringList items;
    for (const AccessibleNode& node : nodes) {
        if (node.role == QLatin1String("menu item")) {
            items << node.name;
        }
    }
    const QStringList captions{"游戏", "开始", "重新开始", "暂停/继续", "设置", "速度减慢100ms", "速度加快100ms",
                               "正常速度(500ms)", "网格(显示/关闭)", "关于", "退出"};
    QVERIFY2(items == captions, qPrintable(describe(nodes)));
    // Before the first game the board says so.
    const AccessibleNode* image = named(nodes, boardName);
    QVERIFY2(image, qPrintable(describe(nodes)));
    QCOMPARE(image->description, QStringLiteral("未开始"));
}

void AccessibilityTest::aboutBoxTextsAreReadable() {
    QVERIFY2(captions_.size() == menu::captionCount, "the menu bar was not found");
    QVERIFY2(game_.x().click(captions_[menu::aboutItem].center()), qPrintable(game_.x().lastFailure()));
    const QList<AccessibleNode> nodes = tree({QStringLiteral("(Ver 2.9)"), {}, {}});
    std::optional<QRect> about;
    game_.waitForWindows(
        [&](const QList<quint64>&) {
            if (const std::optional<quint64> window = game_.dialogNamed(aboutCaption)) {
                about = game_.x().windowGeometry(*window);
            }
            return about.has_value();
        },
        screenTimeout);
    QVERIFY2(about, "no window titled 关于 appeared");
    // Closed before the checks, so that a failure leaves the later steps a usable game.
    const TFormAbout form;
    const QPoint closeButton = form.findChild<QWidget*>(QStringLiteral("Button1"))->geometry().center();
    QVERIFY2(game_.x().click(about->topLeft() + closeButton), qPrintable(game_.x().lastFailure()));
    const bool closed = game_.waitForWindows(
        [this](const QList<quint64>&) { return !game_.dialogNamed(aboutCaption); }, screenTimeout);

    QVERIFY2(treeFailure_.isEmpty(), qPrintable(treeFailure_ + QLatin1Char('\n') + describe(nodes)));
    const AccessibleNode* dialog = named(nodes, aboutCaption, QStringLiteral("dialog"));
    QVERIFY2(dialog, qPrintable(describe(nodes)));
    const QString homePage = form.findChild<QLabel*>(QStringLiteral("RzURLLabel4"))->text();
    const QString mail = form.findChild<QLabel*>(QStringLiteral("RzURLLabel1"))->text();
    for (const QString& label : {QStringLiteral("Kelvane(简洁版)"), QStringLiteral("(Ver 2.9)"),
                                 QStringLiteral("主页:"), homePage, QStringLiteral("邮箱:"), mail}) {
        const AccessibleNode* node = named(nodes, label, QStringLiteral("label"));
        QVERIFY2(node && node->depth > dialog->depth,
                 qPrintable(QStringLiteral("no label \"%1\" in the About box:\n").arg(label) + describe(nodes)));
    }
    // The keyboard help is read through its text.
    const QString help = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
    QVERIFY(!help.isEmpty());
    const bool helpRead = std::any_of(nodes.cbegin(), nodes.cend(), [&](const AccessibleNode& node) {
        return node.showing && node.text == help;
    });
    QVERIFY2(helpRead, qPrintable("the keyboard help is not readable:\n" + describe(nodes)));
    QVERIFY2(closed, "the About box did not close");
}

void AccessibilityTest::boardTellsScoreAndState_data() {
    QTest::addColumn<QStringList>("keys"); // empty: 开始 clicked in the game menu
    QTest::addColumn<QString>("description");
    QTest::newRow("开始") << QStringList{} << QStringLiteral("得分:0，进行中");
    QTest::newRow("Return pauses") << QStringList{"Return"} << QStringLiteral("得分:0，已暂停");
    QTest::newRow("Return continues") << QStringList{"Return"} << QStringLiteral("得分:0，进行中");
}

void AccessibilityTest::boardTellsScoreAndState() {
    QFETCH(QStringList, keys);
    QFETCH(QString, description);
    if (keys.isEmpty()) {
        QString failure;
        const QList<QRect> items = menu::openGameMenu(game_, captions_, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(game_.x().click(items[0].center()), qPrintable(game_.x().lastFailure()));
    } else {
        QVERIFY2(game_.x().keys(keys), qPrintable(game_.x().lastFailure()));
    }
    const QList<AccessibleNode> nodes = tree({{}, boardName, description});
    QVERIFY2(treeFailure_.isEmpty(), qPrintable(treeFailure_ + QLatin1Char('\n') + describe(nodes)));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
