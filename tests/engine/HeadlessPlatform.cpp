// The platform the engine's tests run on under node, where the web page's own platform finds no
// page to show windows in (chosen by QT_QPA_PLATFORM=headless): no windows, one screen at 96 dpi
// as on the desktop's offscreen platform, the web's event dispatcher, and the web platform's
// fonts: its FreeType font database with DejaVu Sans from the program's resources, as its
// default and the last fallback of every family. The program's other fonts and substitutions
// are the page's own (platform/WebPage.cpp).
#include <QtCore/private/qeventdispatcher_wasm_p.h>
#include <QtGui/private/qfreetypefontdatabase_p.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtGui/qpa/qplatformintegrationplugin.h>
#include <QtGui/qpa/qplatformscreen.h>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QFile>
#include <QtPlugin>

namespace {

class HeadlessFonts : public QFreeTypeFontDatabase {
public:
    void populateFontDatabase() override {
        QFile dejaVu(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        if (dejaVu.open(QIODevice::ReadOnly))
            addTTFile(dejaVu.readAll(), dejaVu.fileName().toLatin1());
    }
    QStringList fallbacksForFamily(const QString& family, QFont::Style style, QFont::StyleHint styleHint,
                                   QChar::Script script) const override {
        QStringList fallbacks = QFreeTypeFontDatabase::fallbacksForFamily(family, style, styleHint, script);
        if (family != dejaVuSans && !fallbacks.contains(dejaVuSans))
            fallbacks.append(dejaVuSans);
        return fallbacks;
    }
    QFont defaultFont() const override { return QFont(dejaVuSans); }

private:
    const QString dejaVuSans = QStringLiteral("DejaVu Sans");
};

class HeadlessScreen : public QPlatformScreen {
public:
    QRect geometry() const override { return {0, 0, 800, 600}; }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QDpi logicalDpi() const override { return {96, 96}; }
    QDpi logicalBaseDpi() const override { return {96, 96}; }
};

class HeadlessIntegration : public QPlatformIntegration {
public:
    ~HeadlessIntegration() override {
        if (screen_)
            QWindowSystemInterface::handleScreenRemoved(screen_);
    }
    void initialize() override {
        screen_ = new HeadlessScreen;
        QWindowSystemInterface::handleScreenAdded(screen_);
    }
    QPlatformWindow* createPlatformWindow(QWindow*) const override { return nullptr; }
    QPlatformBackingStore* createPlatformBackingStore(QWindow*) const override { return nullptr; }
    QAbstractEventDispatcher* createEventDispatcher() const override { return new QEventDispatcherWasm; }
    QPlatformFontDatabase* fontDatabase() const override { return &fonts_; }

private:
    HeadlessScreen* screen_ = nullptr; // owned by Qt once added
    mutable HeadlessFonts fonts_;
};

} // namespace

class HeadlessPlatformPlugin : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "headless.json")

public:
    QPlatformIntegration* create(const QString& key, const QStringList&) override {
        return key.compare(QLatin1String("headless"), Qt::CaseInsensitive) == 0 ? new HeadlessIntegration : nullptr;
    }
};

Q_IMPORT_PLUGIN(HeadlessPlatformPlugin)

#include "HeadlessPlatform.moc"
