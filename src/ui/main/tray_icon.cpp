// TrayIcon: notification-area icon, its animation and its menu.
#include "ui/main/tray_icon.h"

#include "ui/common/sharp_pixmap.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>

namespace ferrisk {
namespace {

/// A magnifying glass; frames 2 to 9 add a dot that circles the glass.
QPixmap drawImage(int index) {
    // The ring is centred at (13,13) with radius 8, and the handle runs from (19,19) to (28,28) on
    // the 32-pixel image.
    QPixmap pixmap = SharpPixmap(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 140), 3));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QPointF(13, 13), 8, 8);
    p.setPen(QPen(QColor(40, 70, 140), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    if (index >= 2) {
        // Each frame turns the dot an eighth of a turn around the ring's centre at radius 5: frame
        // 2 sits at (18,13), right of centre; frame 4 sits at (13,18), below it.
        const double angle = (index - 2) * M_PI / 4.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 120, 20));
        p.drawEllipse(QPointF(13 + 5 * std::cos(angle), 13 + 5 * std::sin(angle)), 2.5, 2.5);
    }
    return pixmap;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    // The timer is a child of this object; every 200 ms it calls Step.
    timer_ = new QTimer(this);
    timer_->setObjectName("TrayIconAnimTimer");
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &TrayIcon::Step);

    // The menu has no Qt parent, so the destructor deletes it itself after Remove has stopped the
    // timer and deleted the icon.
    menu_ = new QMenu;
    menu_->setObjectName("TrayIconPopUp");
    QAction* show = menu_->addAction("&Show");
    show->setObjectName("mnuTrayShow");
    connect(show, &QAction::triggered, this, &TrayIcon::showRequested);
    QAction* exit = menu_->addAction("E&xit");
    exit->setObjectName("mnuTrayExit");
    connect(exit, &QAction::triggered, this, &TrayIcon::exitRequested);
}

TrayIcon::~TrayIcon() {
    Remove();
    delete menu_;
}

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon TrayIcon::Image(int index) {
    // Built once, on the first call, and shared by every TrayIcon; image 0 is the glass without a
    // dot.
    static QVector<QIcon> images;
    if (images.isEmpty())
        for (int i = 0; i <= 9; ++i)
            images.append(QIcon(drawImage(i)));
    // An index out of range is clamped: -3 gives image 0 and 12 gives image 9.
    return images.value(std::clamp(index, 0, 9));
}

void TrayIcon::Add() {
    // Runs before the check, so image and tip go back to idle even when no icon can be made or one
    // already exists.
    apply(1, "Ferrisk");
    // A second Add keeps the existing icon instead of making another one.
    if (icon_ || !Available())
        return;
    icon_ = new QSystemTrayIcon(Image(1), this);
    icon_->setToolTip(tip_);
    // The menu is opened here rather than handed to the icon, so that nothing but the menu
    // comes up on a right click: the main window keeps its place in the stacking order.
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { Activate(reason, QCursor::pos()); });
    icon_->show();
}

void TrayIcon::Activate(QSystemTrayIcon::ActivationReason reason, const QPoint& at) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        emit showRequested();
        break;
    case QSystemTrayIcon::Context:
        menu_->popup(at);
        break;
    default:
        break;
    }
}

void TrayIcon::Remove() {
    timer_->stop();
    if (icon_) {
        icon_->hide();
        delete icon_;
        icon_ = nullptr;
    }
}

void TrayIcon::Notify(const QString& title, const QString& text) {
    // Stored before the icon check, so the text is kept even without a notification area.
    lastNotification_ = title + "\n" + text;
    if (icon_)
        icon_->showMessage(title, text, Image(1));
}

bool TrayIcon::Shown() const {
    return icon_ && icon_->isVisible();
}

bool TrayIcon::Animating() const {
    return timer_->isActive();
}

void TrayIcon::StartAnimation() {
    timer_->start();
}

void TrayIcon::StopAnimation() {
    timer_->stop();
    apply(1, "Ferrisk");
}

void TrayIcon::Step() {
    // From frame 1, the value after start-up, the first step shows frame 2; after frame 9 it wraps
    // to 2, so the idle image 1 is never an animation frame.
    frame_ = frame_ == 9 ? 2 : frame_ + 1;
    apply(frame_, "Ferrisk - Searching...");
}

void TrayIcon::apply(int image, const QString& tip) {
    shownImage_ = image;
    // A longer tip loses everything past the 63rd character; both tips used here are shorter.
    tip_ = tip.left(63); // the tip holds at most 63 characters
    if (icon_) {
        icon_->setIcon(Image(image));
        icon_->setToolTip(tip_);
    }
}

} // namespace ferrisk
