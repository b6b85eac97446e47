#pragma once
// Reads an X window dump (the output of `xwd`) into an RGB32 image, so the tests need no
// image converter. Handles the true-colour ZPixmap dumps of 24 or 32 bits per pixel that
// Xvfb gives; anything else gives a null image.

#include <QByteArray>
#include <QImage>

[[nodiscard]] QImage imageFromXwd(const QByteArray& dump);
