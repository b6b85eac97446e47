#pragma once
// An image control: shows its picture at its top-left corner, pixel for pixel. It takes the
// keyboard focus, so that a screen reader follows what it describes.

#include "Accessibility.h"
#include "Bitmap.h"

#include <QElapsedTimer>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture bitmap's canvas. An empty picture is first made as large as the control,
    // at the screen's pixel density; the canvas stays the same object when it is resized.
    [[nodiscard]] TCanvas& Canvas();
    [[nodiscard]] TPicture& Picture() { return picture_; }
    // Makes ready the memory of a picture of `size` at the screen's pixel density, so that the
    // canvas costs no fresh memory once the control has that size. Shows nothing.
    void Reserve(QSize size);
    // Describes what the image shows to a screen reader, and tells it news: as TAccessibleVoice
    // says them, after any open menu has closed.
    void Describe(const QString& text) { voice_.Describe(text); }
    void Announce(const QString& text) { voice_.Announce(text); }

signals:
    // The control has just been painted on screen: its picture, or nothing while it is empty.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int deviceScale() const;
    void scheduleFrame();
    void showChanges();
    // The shortest time between frames: a 1 ms drop timer must not cost a repaint per tick, yet
    // a key's change, waiting for the next frame, still shows within one 60 Hz frame.
    static constexpr int frameMs = 10;
    bool framePending_ = false;
    QElapsedTimer lastFrame_;

    TPicture picture_;
    TAccessibleVoice voice_{*this};
};
