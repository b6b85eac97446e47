// The Debian package as a user gets it: built by CPack from this build into a temporary
// directory, its control fields and file list read with dpkg-deb, its desktop entry and
// AppStream metadata checked by their validators, its dependencies checked against this
// system, and the game unpacked into a scratch root and run there on a private X server.
// Nothing is installed into the system; everything lives in the temporary directory.

#include "GameMenu.h"
#include "RunningGame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto cpackTimeout = 60s;
constexpr auto toolTimeout = 20s;
constexpr auto exitTimeout = 5s;
constexpr int menuBarHeight = 20;       // logical pixels under the window's top
constexpr double minPaintedShare = 0.9; // of the menu bar's pixels; text ink may be black

const QString appId = QStringLiteral(KELVANE_APP_ID);
const QString desktopEntry = QStringLiteral("usr/share/applications/") + appId + QStringLiteral(".desktop");
const QString metainfo = QStringLiteral("usr/share/metainfo/") + appId + QStringLiteral(".metainfo.xml");
const QString executable = QStringLiteral("usr/bin/kelvane");
const QString icon = QStringLiteral("usr/share/icons/hicolor/32x32/apps/kelvane.png");

struct ToolRun {
    bool ok = false; // started, finished in time, exit code 0
    QString out;     // standard output and error together
};

ToolRun runTool(const QString& program, const QStringList& args,
                std::chrono::milliseconds timeout = toolTimeout) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    ToolRun run;
    if (!tool.waitForFinished(static_cast<int>(timeout.count()))) {
        tool.kill();
        tool.waitForFinished();
        run.out = program + QStringLiteral(" did not finish: ") + tool.errorString();
        return run;
    }
    run.out = QString::fromUtf8(tool.readAll()).trimmed();
    run.ok = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return run;
}

// The package names of a Depends field, alternatives and version limits left out.
QStringList packageNames(const QString& depends) {
    QStringList names;
    for (const QString& item :
         depends.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        names << item.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

// The value of `key` in the [Desktop Entry] group; empty when it is missing.
QString desktopValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed();
        }
    }
    return {};
}

} // namespace

class PackageInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controlFields_data();
    void controlFields();
    void dependsNamesQtThePluginAndTheFonts_data();
    void dependsNamesQtThePluginAndTheFonts();
    void dependenciesAreInstalledHere();
    void packageHoldsTheGameFiles();
    void desktopEntryIsValidAndPointsAtTheGame();
    void metainfoIsValid();
    void unpackedGameShowsItsWindow();
    void exitEndsTheUnpackedGame();

private:
    [[nodiscard]] QString field(const QString& name) const;
    [[nodiscard]] QString inRoot(const QString& path) const { return QDir(root_).filePath(path); }

    QTemporaryDir work_;
    QString package_;
    QString root_;
    RunningGame game_;
};

void PackageInstall::initTestCase() {
    QVERIFY(work_.isValid());
    const QString output = work_.filePath(QStringLiteral("out"));
    const ToolRun cpack =
        runTool(QStringLiteral(KELVANE_CPACK), {"-G", "DEB", "--config", KELVANE_CPACK_CONFIG, "-B", output},
                cpackTimeout);
    QVERIFY2(cpack.ok, qPrintable(cpack.out));
    const QStringList debs = QDir(output).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    package_ = QDir(output).filePath(debs.first());

    root_ = work_.filePath(QStringLiteral("root"));
    const ToolRun unpack = runTool(QStringLiteral("dpkg-deb"), {"-x", package_, root_});
    QVERIFY2(unpack.ok, qPrintable(unpack.out));
}

void PackageInstall::cleanupTestCase() {
    game_.stop();
}

QString PackageInstall::field(const QString& name) const {
    const ToolRun read = runTool(QStringLiteral("dpkg-deb"), {"-f", package_, name});
    return read.ok ? read.out : QString();
}

void PackageInstall::controlFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Package") << "Package"
                             << "kelvane";
    QTest::newRow("Version") << "Version" << KELVANE_VERSION;
    QTest::newRow("Section") << "Section"
                             << "games";
    QTest::newRow("Architecture") << "Architecture"
                                  << runTool(QStringLiteral("dpkg"), {"--print-architecture"}).out;
    QTest::newRow("Maintainer") << "Maintainer"
                                << "Kelvane <" KELVANE_MAIL_ADDRESS ">";
}

void PackageInstall::controlFields() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(field(name), expected);
}

void PackageInstall::dependsNamesQtThePluginAndTheFonts_data() {
    QTest::addColumn<QString>("dependency");
    // The Qt libraries found by dpkg-shlibdeps, and what the game loads at run time.
    for (const char* name : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-qpa-plugins",
                             "fonts-wqy-microhei", "fonts-liberation"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void PackageInstall::dependsNamesQtThePluginAndTheFonts() {
    QFETCH(QString, dependency);
    const QString depends = field(QStringLiteral("Depends"));
    QVERIFY2(packageNames(depends).contains(dependency), qPrintable(depends));
}

// What dpkg -i would check first, without touching the system's package database: every
// dependency, with its version limit, is met by the packages installed here.
void PackageInstall::dependenciesAreInstalledHere() {
    const QString depends = field(QStringLiteral("Depends"));
    QVERIFY(!depends.isEmpty());
    const ToolRun check =
        runTool(QStringLiteral("dpkg-checkbuilddeps"), {"-d", depends, QStringLiteral("/dev/null")});
    QVERIFY2(check.ok, qPrintable(check.out));
}

void PackageInstall::packageHoldsTheGameFiles() {
    for (const QString& path : {executable, desktopEntry, icon, metainfo}) {
        QVERIFY2(QFileInfo(inRoot(path)).isFile(), qPrintable(path));
    }
    QVERIFY(QFileInfo(inRoot(executable)).isExecutable());
    // An executable of this machine, linked against the system's libraries and stripped.
    const ToolRun type = runTool(QStringLiteral("file"), {"-b", inRoot(executable)});
    QVERIFY2(type.out.startsWith(QStringLiteral("ELF")) &&
                 type.out.contains(QStringLiteral("dynamically linked")) &&
                 type.out.contains(QStringLiteral(", stripped")),
             qPrintable(type.out));
    QCOMPARE(QImage(inRoot(icon)).size(), QSize(32, 32));
    // Everything under /usr, nothing else.
    QCOMPARE(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"usr"});
}

void PackageInstall::desktopEntryIsValidAndPointsAtTheGame() {
    const ToolRun validate = runTool(QStringLiteral("desktop-file-validate"), {inRoot(desktopEntry)});
    QVERIFY2(validate.ok && validate.out.isEmpty(), qPrintable(validate.out));
    QCOMPARE(desktopValue(inRoot(desktopEntry), QStringLiteral("Exec")), QFileInfo(executable).fileName());
    QCOMPARE(desktopValue(inRoot(desktopEntry), QStringLiteral("Icon")), QFileInfo(icon).baseName());
}

void PackageInstall::metainfoIsValid() {
    // validate-tree also checks that the launchable names a desktop entry of the tree.
    const ToolRun validate = runTool(QStringLiteral("appstreamcli"), {"validate-tree", "--no-net", root_});
    QVERIFY2(validate.ok, qPrintable(validate.out));
    QVERIFY2(!validate.out.contains(
                 QRegularExpression(QStringLiteral("^\\s*[EW]:"), QRegularExpression::MultilineOption)),
             qPrintable(validate.out));
}

void PackageInstall::unpackedGameShowsItsWindow() {
    const QString failure = game_.start(inRoot(executable), QStringLiteral("Kelvane"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(game_.x().windowName(game_.mainWindow()), QStringLiteral("Kelvane(简洁版)"));
    // The first frame: a painted menu bar (an unpainted window shows the black of the bare
    // X server) with its four captions in the fonts the package depends on.
    QCOMPARE(menu::waitForCaptions(game_).size(), menu::captionCount);
    const QImage& screen = game_.lastScreen();
    const QRect menuBar = QRect(game_.mainRect().topLeft(), QSize(game_.mainRect().width(), menuBarHeight));
    int painted = 0;
    for (int y = menuBar.top(); y <= menuBar.bottom(); ++y) {
        for (int x = menuBar.left(); x <= menuBar.right(); ++x) {
            painted += (screen.pixel(x, y) & RGB_MASK) != 0 ? 1 : 0;
        }
    }
    QVERIFY2(painted >= minPaintedShare * menuBar.width() * menuBar.height(),
             qPrintable(QStringLiteral("%1 of %2 menu bar pixels painted")
                            .arg(painted)
                            .arg(menuBar.width() * menuBar.height())));
}

void PackageInstall::exitEndsTheUnpackedGame() {
    QVERIFY2(game_.mainWindow() != 0, "the game did not start");
    const QList<QRect> captions = menu::waitForCaptions(game_);
    QCOMPARE(captions.size(), menu::captionCount);
    QVERIFY(game_.x().click(captions[menu::exitItem].center()));
    QVERIFY2(
        game_.process().waitForFinished(static_cast<int>(std::chrono::milliseconds(exitTimeout).count())),
        "the program did not end");
    QCOMPARE(game_.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(game_.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(PackageInstall)
#include "test_package_install.moc"
