// SharpPixmap: a transparent pixmap that the program paints itself (progress marks, the tray
// icon), made with as many pixels as the screen shows for its size, so that it stays sharp on a
// screen at twice the scale. A painter on it draws in the size's own units.
#pragma once

#include <QGuiApplication>
#include <QPixmap>

namespace ferrisk {

inline QPixmap SharpPixmap(int size) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace ferrisk
