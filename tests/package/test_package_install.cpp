// The Debian package as a user gets it: built by CPack from this build into a temporary
// directory, checked by lintian, its control fields and file list read with dpkg-deb, its
// desktop entry, AppStream metadata and manual page checked by their own tools, its icons
// compared with the game's icon, its dependencies checked against this system, and the game
// unpacked into a scratch root and run there: --version with no display, and the desktop
// entry's command on a private X server.
// Nothing is installed into the system; everything lives in the temporary directory.

#include "GameMenu.h"
#include "RunningGame.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto cpackTimeout = 60s;
constexpr auto lintianTimeout = 120s;
constexpr auto toolTimeout = 20s;
constexpr auto exitTimeout = 5s;
constexpr int menuBarHeight = 20;       // logical pixels under the window's top
constexpr double minPaintedShare = 0.9; // of the menu bar's pixels; text ink may be black

const QString appId = QStringLiteral(KELVANE_APP_ID);
const QString desktopEntry = QStringLiteral("usr/share/applications/") + appId + QStringLiteral(".desktop");
const QString metainfo = QStringLiteral("usr/share/metainfo/") + appId + QStringLiteral(".metainfo.xml");
const QString executable = QStringLiteral("usr/games/kelvane");
const QString manualPage = QStringLiteral("usr/share/man/man6/kelvane.6.gz");
const QString docDir = QStringLiteral("usr/share/doc/kelvane/");
const QString iconName = QStringLiteral("kelvane");
constexpr int iconDesignSize = 32; // the icon's own pixels; the other sizes derive from them
// Sizes drawn anew rather than magnified are held against the design seen from afar: both
// averaged over a coarse grid, each channel (alpha too) within a share of its range per cell.
constexpr int iconCoarseGrid = 4;
constexpr int iconCellTolerance = 64;  // of 255, in any one cell
constexpr double iconMeanTolerance = 24; // of 255, over the whole grid

QString iconPath(int size) {
    return QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/kelvane.png").arg(size);
}
const QString scalableIcon = QStringLiteral("usr/share/icons/hicolor/scalable/apps/kelvane.svg");

// Debian's PATH for users, in its order: where a desktop finds the command of an entry.
const QStringList userPath = {"usr/local/bin", "usr/bin", "bin", "usr/local/games", "usr/games"};

struct ToolRun {
    bool ok = false; // started, finished in time, exit code 0
    QString out;     // standard output and error together
};

ToolRun runTool(const QString& program, const QStringList& args,
                std::chrono::milliseconds timeout = toolTimeout,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setProcessEnvironment(env);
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

// The lines of a checker's report that name a finding: "E: ...", "W: ...", "I: ...", "P: ...".
QStringList findings(const QString& report) {
    const QRegularExpression tag(QStringLiteral("^\\s*[EWIPXC]: "), QRegularExpression::MultilineOption);
    QStringList lines;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (tag.match(line).hasMatch()) {
            lines << line;
        }
    }
    return lines;
}

// Empty when `picture` looks like `design` from afar: both averaged (premultiplied, so a clear
// pixel adds no colour) over a coarse grid, every channel of every cell close.
QString coarselyUnlike(const QImage& picture, const QImage& design) {
    const auto coarse = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(iconCoarseGrid, iconCoarseGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage a = coarse(picture);
    const QImage b = coarse(design);
    double total = 0;
    for (int y = 0; y < iconCoarseGrid; ++y) {
        for (int x = 0; x < iconCoarseGrid; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                if (qAbs(d) > iconCellTolerance) {
                    return QStringLiteral("cell %1,%2 of the coarse grid differs by %3").arg(x).arg(y).arg(qAbs(d));
                }
                total += qAbs(d);
            }
        }
    }
    const double mean = total / (iconCoarseGrid * iconCoarseGrid * 4);
    return mean <= iconMeanTolerance ? QString() : QStringLiteral("the coarse grid differs by %1 on average").arg(mean);
}

// The squares of the scalable icon painted on a transparent image of its view box.
QImage paintedSvgSquares(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImage image(iconDesignSize, iconDesignSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QXmlStreamReader svg(&file);
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement && svg.name() == QLatin1String("rect")) {
            const QXmlStreamAttributes a = svg.attributes();
            painter.fillRect(a.value(QLatin1String("x")).toInt(), a.value(QLatin1String("y")).toInt(),
                             a.value(QLatin1String("width")).toInt(),
                             a.value(QLatin1String("height")).toInt(),
                             QColor(a.value(QLatin1String("fill")).toString()));
        }
    }
    painter.end();
    if (svg.hasError()) {
        return {};
    }
    return image;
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
    void lintianFindsNothing();
    void packageHoldsTheGameFiles();
    void iconsAreTheGamesIcon_data();
    void iconsAreTheGamesIcon();
    void scalableIconHasTheIconsSquares();
    void manualPageRenders();
    void unpackedGameShowsItsVersionWithoutADisplay();
    void desktopEntryIsValidAndPointsAtTheGame();
    void metainfoIsValid();
    void desktopEntryStartsTheGame();
    void exitEndsTheUnpackedGame();

private:
    [[nodiscard]] QString field(const QString& name) const;
    [[nodiscard]] QString inRoot(const QString& path) const { return QDir(root_).filePath(path); }
    // The program a desktop runs for the entry's Exec line, found in the unpacked root.
    [[nodiscard]] QString desktopCommand() const;
    // The display-related steps, kept together: start the game in its own X server, check its
    // first frame, and end it through its menu.
    [[nodiscard]] QString startOnADisplay(const QString& program);
    void checkFirstFrame();
    void exitThroughTheMenu();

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
    // A native window on Wayland and Qt's own texts in Chinese, which the README promises.
    QTest::newRow("Recommends") << "Recommends"
                                << "qt6-wayland, qt6-translations-l10n";
}

void PackageInstall::controlFields() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(field(name), expected);
}

void PackageInstall::dependsNamesQtThePluginAndTheFonts_data() {
    QTest::addColumn<QString>("dependency");
    // The packages that hold the Qt libraries here, found by dpkg-shlibdeps: their names differ
    // between releases (Debian 13's libqt6core6t64).
    for (const char* library : {"libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6"}) {
        const ToolRun owner = runTool(QStringLiteral("dpkg-query"), {"--search", QStringLiteral("*/") + library});
        QTest::newRow(library) << (owner.ok ? owner.out.section(QLatin1Char(':'), 0, 0) : owner.out);
    }
    // What the game loads at run time.
    for (const char* name : {"qt6-qpa-plugins", "fonts-wqy-microhei", "fonts-liberation"}) {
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

// Debian's checker at every level, pedantic and experimental included: nothing to report.
void PackageInstall::lintianFindsNothing() {
    const ToolRun lintian = runTool(
        QStringLiteral("lintian"),
        {"--pedantic", "--display-info", "--display-experimental", "--allow-root", "--no-cfg", package_},
        lintianTimeout);
    QVERIFY2(lintian.ok, qPrintable(lintian.out));
    QVERIFY2(findings(lintian.out).isEmpty(), qPrintable(lintian.out));
}

void PackageInstall::packageHoldsTheGameFiles() {
    for (const QString& path :
         {executable, desktopEntry, iconPath(iconDesignSize), scalableIcon, metainfo, manualPage,
          docDir + QStringLiteral("copyright"), docDir + QStringLiteral("changelog.gz")}) {
        QVERIFY2(QFileInfo(inRoot(path)).isFile(), qPrintable(path));
    }
    QVERIFY(!QFileInfo::exists(inRoot(QStringLiteral("usr/bin"))));
    QVERIFY(QFileInfo(inRoot(executable)).isExecutable());
    // An executable of this machine, linked against the system's libraries and stripped.
    const ToolRun type = runTool(QStringLiteral("file"), {"-b", inRoot(executable)});
    QVERIFY2(type.out.startsWith(QStringLiteral("ELF")) &&
                 type.out.contains(QStringLiteral("dynamically linked")) &&
                 type.out.contains(QStringLiteral(", stripped")),
             qPrintable(type.out));
    // Everything under /usr, nothing else.
    QCOMPARE(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"usr"});
}

void PackageInstall::iconsAreTheGamesIcon_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("factor"); // 0: drawn at this size; otherwise the design's pixels as blocks
    for (int size : {16, 22, 24, 48}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size))) << size << 0;
    }
    for (int factor : {1, 2, 4, 8}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(iconDesignSize * factor)))
            << iconDesignSize * factor << factor;
    }
}

// The window's icon, as compiled into the game, is the 32-pixel one; 64, 128 and 256 are its
// pixels as exact square blocks, with no blending. 16, 22, 24 and 48 are the same picture drawn
// at their size: alike where they are averaged over a coarse grid.
void PackageInstall::iconsAreTheGamesIcon() {
    QFETCH(int, size);
    QFETCH(int, factor);
    const QImage installed = QImage(inRoot(iconPath(size))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(installed.size(), QSize(size, size));
    const QImage design = QImage(QStringLiteral(KELVANE_ICON)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(design.size(), QSize(iconDesignSize, iconDesignSize));
    if (factor == 0) {
        const QString unlike = coarselyUnlike(installed, design);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
        return;
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (installed.pixel(x, y) != design.pixel(x / factor, y / factor)) {
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs from the design").arg(x).arg(y)));
            }
        }
    }
}

void PackageInstall::scalableIconHasTheIconsSquares() {
    const QImage squares = paintedSvgSquares(inRoot(scalableIcon));
    QVERIFY(!squares.isNull());
    QCOMPARE(squares, QImage(QStringLiteral(KELVANE_ICON)).convertToFormat(QImage::Format_ARGB32));
}

// What `man kelvane` shows, read by man-db from the compressed page with its warnings on. No
// preprocessor is run but those the page names itself, as lintian reads it; its tables are drawn.
void PackageInstall::manualPageRenders() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QStringLiteral("0"));
    env.insert(QStringLiteral("MANROFFSEQ"), QString());
    const ToolRun man = runTool(QStringLiteral("man"), {"--warnings", "-P", "cat", "-l", inRoot(manualPage)},
                                toolTimeout, env);
    QVERIFY2(man.ok, qPrintable(man.out));
    QVERIFY2(!man.out.contains(QStringLiteral("warning")), qPrintable(man.out));
    const QString text = QString(man.out).remove(QRegularExpression(QStringLiteral(".\b")));
    // Words apart from the spaces a justified line puts between them (groff 1.23 widens more).
    const QString words = text.simplified();
    for (const char* expected : {"kelvane - falling-block puzzle game", "HOW TO PLAY", "--help", "--version",
                                 "Kelvane " KELVANE_VERSION, "keeps no files of its own"}) {
        QVERIFY2(words.contains(QString::fromUtf8(expected)), expected);
    }
    // A row of the keys' table, its two cells side by side on one line between rules.
    const QRegularExpression row(QStringLiteral("^\\s*\\S\\s*Left, Right\\s+\\S\\s*move the piece one cell\\s+\\S\\s*$"),
                                 QRegularExpression::MultilineOption);
    QVERIFY2(row.match(text).hasMatch(), qPrintable(text));
}

// The unpacked program against the system's libraries, where no display exists at all.
void PackageInstall::unpackedGameShowsItsVersionWithoutADisplay() {
    const ToolRun version = runTool(inRoot(executable), {"--version"}, toolTimeout, noDisplayEnvironment());
    QVERIFY2(version.ok, qPrintable(version.out));
    QCOMPARE(version.out, QStringLiteral("Kelvane " KELVANE_VERSION));
}

void PackageInstall::desktopEntryIsValidAndPointsAtTheGame() {
    const ToolRun validate = runTool(QStringLiteral("desktop-file-validate"), {inRoot(desktopEntry)});
    QVERIFY2(validate.ok && validate.out.isEmpty(), qPrintable(validate.out));
    QCOMPARE(desktopCommand(), inRoot(executable));
    QCOMPARE(desktopValue(inRoot(desktopEntry), QStringLiteral("Icon")), iconName);
}

QString PackageInstall::desktopCommand() const {
    const QStringList exec = desktopValue(inRoot(desktopEntry), QStringLiteral("Exec"))
                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (exec.isEmpty()) {
        return {};
    }
    if (exec.first().startsWith(QLatin1Char('/'))) {
        return inRoot(exec.first().mid(1));
    }
    for (const QString& dir : userPath) {
        const QFileInfo candidate(inRoot(dir + QLatin1Char('/') + exec.first()));
        if (candidate.isFile() && candidate.isExecutable()) {
            return candidate.filePath();
        }
    }
    return {};
}

void PackageInstall::metainfoIsValid() {
    // validate-tree also checks that the launchable names a desktop entry of the tree.
    const ToolRun tree = runTool(QStringLiteral("appstreamcli"), {"validate-tree", "--no-net", root_});
    QVERIFY2(tree.ok, qPrintable(tree.out));
    QVERIFY2(findings(tree.out).isEmpty(), qPrintable(tree.out));
    // The file alone at the pedantic level: nothing to report, not even a hint. No network
    // here, so the home page and the screenshot's address are not fetched.
    const ToolRun pedantic =
        runTool(QStringLiteral("appstreamcli"), {"validate", "--pedantic", "--no-net", inRoot(metainfo)});
    QVERIFY2(pedantic.ok, qPrintable(pedantic.out));
    QVERIFY2(findings(pedantic.out).isEmpty(), qPrintable(pedantic.out));
    // The screenshot software centres show is the README's, published beside the home page.
    QFile file(inRoot(metainfo));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRegularExpression source(QStringLiteral("<image type=\"source\"[^>]*>([^<]*)</image>"));
    const QRegularExpressionMatch image = source.match(QString::fromUtf8(file.readAll()));
    QVERIFY(image.hasMatch());
    const QString homePage = QStringLiteral(KELVANE_HOMEPAGE_URL);
    QVERIFY2(image.captured(1) == homePage + QStringLiteral("screenshot.png") ||
                 image.captured(1) == homePage + QStringLiteral("/screenshot.png"),
             qPrintable(image.captured(1)));
}

// What a user's desktop does with the menu entry: run its command, found on the user's PATH.
void PackageInstall::desktopEntryStartsTheGame() {
    const QString program = desktopCommand();
    QVERIFY2(!program.isEmpty(), "the entry's command is not in the package");
    const QString failure = startOnADisplay(program);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    checkFirstFrame();
}

void PackageInstall::exitEndsTheUnpackedGame() {
    QVERIFY2(game_.mainWindow() != 0, "the game did not start");
    exitThroughTheMenu();
}

QString PackageInstall::startOnADisplay(const QString& program) {
    return game_.start(program, QStringLiteral("Kelvane"));
}

void PackageInstall::checkFirstFrame() {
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

void PackageInstall::exitThroughTheMenu() {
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
