#include "UnitFormAbout.h"

#include "KelvaneAddresses.h"
#include "URLLabel.h"
#include "WindowPlacement.h"

#include <QMessageBox>
#include <QPixmap>
#include <cmath>
#include <utility>

// The generated form names its parameter after the form, as the global pointer is named.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include "ui_UnitFormAbout.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

TFormAbout* FormAbout = nullptr;

namespace {

constexpr int boxFontPixels = 12;
constexpr int titleFontPixels = 13;
constexpr int linkFontPixels = 11;
constexpr TColor linkColour = 0x783C3C;
constexpr TColor visitedLinkColour = 0x465F82;

[[nodiscard]] QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A link with its caption: the label keeps its place and grows, where the font needs it, to
// show the whole caption, its descenders and the underline below them included.
void makeLink(TURLLabel& label, const QString& caption, const QString& url) {
    QFont font = pixelFont(QStringLiteral("Verdana"), linkFontPixels);
    font.setUnderline(true);
    label.setFont(font);
    label.SetColors(linkColour, visitedLinkColour);
    label.setText(caption);
    label.SetURL(url);
    label.resize(label.size().expandedTo(label.CaptionSize()));
}

// The icon at the screen's pixel density, each of its pixels an exact square of device pixels.
// Left to the label, a 32 x 32 picture would be magnified with smoothing on a high-density
// screen and look blurred.
[[nodiscard]] QPixmap crispPixmap(const QPixmap& pixmap, qreal ratio) {
    if (pixmap.isNull() || ratio <= 1.0)
        return pixmap;
    const QSize deviceSize(static_cast<int>(std::lround(pixmap.width() * ratio)),
                           static_cast<int>(std::lround(pixmap.height() * ratio)));
    QPixmap sharp = pixmap.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    sharp.setDevicePixelRatio(ratio);
    return sharp;
}

} // namespace

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormAbout>()) {
    ui->setupUi(this);
    applyLook();
    setUpLinks();
    connect(ui->Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);
    ui->Button1->setFocus();
    CentreOnScreen(*this);
}

TFormAbout::~TFormAbout() = default;

QLabel& TFormAbout::Label2() const {
    return *ui->Label2;
}

void TFormAbout::showEvent(QShowEvent* event) {
    // A screen reader says a dialog's description as it opens: the game's name and version.
    setAccessibleDescription(ui->Label1->text() + QLatin1Char(' ') + ui->Label2->text());
    QDialog::showEvent(event);
}

void TFormAbout::Button1Click() {
    close();
}

void TFormAbout::linkFailed(const QString& address) {
    QMessageBox::information(this, windowTitle(),
                             QStringLiteral("无法打开链接：\n%1\n\n没有找到可以打开它的浏览器或邮件程序。").arg(address));
    // Without a window manager nobody gives the box the keyboard back.
    activateWindow();
}

void TFormAbout::applyLook() {
    // A close button only: no minimize, maximize or context help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    applyFace();
    setFont(pixelFont(QStringLiteral("Arial"), boxFontPixels));
    ui->Image1->setPixmap(crispPixmap(ui->Image1->pixmap(), devicePixelRatioF()));
    QFont title = pixelFont(QStringLiteral("Arial"), titleFontPixels);
    title.setBold(true);
    ui->Label1->setFont(title);
}

// Only the face is the box's own: every other colour stays the desktop's, and follows it.
void TFormAbout::applyFace() {
    const QColor button = palette().color(QPalette::Button);
    if (palette().isBrushSet(QPalette::Active, QPalette::Window) && palette().color(QPalette::Window) == button)
        return;
    QPalette face;
    face.setColor(QPalette::Window, button);
    setPalette(face);
}

void TFormAbout::changeEvent(QEvent* event) {
    // The desktop switched between light and dark while the box is open: the face follows its
    // new button colour, and the links their new face.
    if (event->type() == QEvent::PaletteChange)
        applyFace();
    QDialog::changeEvent(event);
}

void TFormAbout::setUpLinks() {
    const QString homePage = QString::fromUtf8(kelvaneHomePage);
    const QString mail = QString::fromUtf8(kelvaneMailAddress);
    makeLink(*ui->RzURLLabel4, homePage, homePage);
    makeLink(*ui->RzURLLabel1, mail, QStringLiteral("mailto:") + mail);
    // A screen reader reads each link with the label in front of it: the label labels it, and
    // its name says both, as screen readers read a link by its name alone.
    for (auto [label, link] : {std::pair{ui->Label5, ui->RzURLLabel4}, std::pair{ui->Label6, ui->RzURLLabel1}}) {
        label->setBuddy(link);
        link->setAccessibleName(label->text() + QLatin1Char(' ') + link->text());
    }
    for (TURLLabel* link : {ui->RzURLLabel4, ui->RzURLLabel1})
        connect(link, &TURLLabel::openFailed, this, &TFormAbout::linkFailed);
}
