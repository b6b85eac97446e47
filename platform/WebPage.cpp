// The game in a web page: what the browser lacks and the desktop gives every program. Linked
// only into the web build's program.
//
// A browser lets the program see no system font, so the page carries the fonts the game is
// shown in on Debian, cut down to the characters the game shows: Liberation Sans for Arial,
// DejaVu Sans for Verdana and for Qt's own texts (in place of the whole font Qt's web platform
// would carry, and at the place in the resources where the platform loads it from), and
// WenQuanYi Micro Hei for every Chinese text. Qt's own Chinese texts come as a resource too, found through the qt.conf
// the program carries.

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtPlugin>

// Qt's automatic inclusion of static plugins is off in Debian's Qt: the page's platform is
// named here.
Q_IMPORT_PLUGIN(QWasmIntegrationPlugin)

namespace {

void addWebFonts() {
    for (const char* file : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf",
                             ":/fonts/wqy-microhei.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), chinese});
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans"), chinese});
    QFont::insertSubstitution(QStringLiteral("DejaVu Sans"), chinese);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(addWebFonts)
