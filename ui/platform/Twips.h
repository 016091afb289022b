#pragma once
// Positions and sizes of the windows are kept in twips, 1440 to the inch. On the screen a twip is
// 1/15 of a logical pixel (96 dpi); Qt scales logical pixels on high-dpi screens itself.

#include <QRect>
#include <QSize>
#include <QWidget>

namespace sequora::ui {

inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel, halves away from zero (a label may start above its window's edge).
constexpr int twipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

// Places a child control at a position and size given in twips, inside its parent.
inline void placeInTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

// Fixes the client size of a window from twips.
inline void fixSizeInTwips(QWidget* window, int width, int height) {
    window->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

// Centres a window on the screen it will show on.
void centreOnScreen(QWidget* window);

}  // namespace sequora::ui
