#pragma once
// A link label: an underlined caption that opens its address with the desktop's default
// handler for web or mail addresses when clicked, or when Return or Space is pressed while it
// has the keyboard focus, which Tab gives it. It never goes through a command line. The caption
// is drawn at its top-left corner; its underline runs below the descenders, where a small
// font's own underline would cross the tails of g, p and y. Its colours are kept where they read
// on the label's background and made lighter on a dark one, again whenever the background changes.

#include "Canvas.h"

#include <QLabel>

class TURLLabel : public QLabel {
    Q_OBJECT

public:
    explicit TURLLabel(QWidget* parent = nullptr);

    // The address to open; when blank, the caption is opened instead.
    [[nodiscard]] QString URL() const { return url_; }
    void SetURL(const QString& url) { url_ = url; }
    void SetColors(TColor text, TColor visited);
    [[nodiscard]] bool Visited() const { return visited_; }
    // Opens the address; true when the desktop took it.
    bool Open();
    // The address a click opens: the URL, or the caption when the URL is blank.
    [[nodiscard]] QString Address() const;
    // What a click does: opens the address, or reports that it could not.
    void Activate();
    // The room the caption and its underline take.
    [[nodiscard]] QSize CaptionSize() const;

signals:
    void opened(const QString& address);
    // A click found no program on the desktop that opens the address (or the address is not
    // a web or mail address); the owner tells the player.
    void openFailed(const QString& address);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    [[nodiscard]] QRect underline() const;

    QString url_;
    TColor textColor_ = 0x783C3C;
    TColor visitedColor_ = 0x465F82;
    bool visited_ = false;
};
