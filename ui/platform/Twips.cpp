/*
 * Moves a window to the middle of its screen, taskbar area included, or leaves it when there is
 * none.
 */
#include "ui/platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace sequora::ui {

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = window->frameSize().isValid() ? window->frameSize() : window->size();
    // Adding the screen's origin matters on a second screen: at x 1920, 1920 wide, an 800 wide
    // window goes to 2480.
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

}  // namespace sequora::ui
