// TrayIcon: the icon of Ferrisk in the notification area: image 1 and the tip "Ferrisk" when idle,
// images 2 to 9 in turn every 200 ms with the tip "Ferrisk - Searching..." while the main
// window's search runs, and a menu with "&Show" and "E&xit" on the right button. On a desktop
// without a notification area nothing is shown, but the frame and tip are kept all the same.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QVector>

class QMenu;
class QTimer;

namespace ferrisk {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    /// True when the desktop has a notification area (the icon can be shown).
    static bool Available();
    /// The ten images: 0 unused, 1 idle, 2 to 9 the animation frames.
    static QIcon Image(int index);

    /// Adds the icon with image 1 and the tip "Ferrisk" (when the desktop has a notification area).
    void Add();
    /// Removes the icon.
    void Remove();
    /// True while the icon is in the notification area.
    bool Shown() const;
    /// A click on the icon: a double click asks for the main window (showRequested); the right
    /// button opens the menu at `at` and leaves every window as it is (the main window is shown
    /// only by "&Show"); other clicks do nothing.
    void Activate(QSystemTrayIcon::ActivationReason reason, const QPoint& at);

    /// Starts the animation timer (TrayIconAnimTimer).
    void StartAnimation();
    /// Stops the timer; image 1 and the tip "Ferrisk" come back; the frame number stays.
    void StopAnimation();
    /// One animation step: the frame goes 2, 3, ... 9, 2, ... and the tip becomes
    /// "Ferrisk - Searching...".
    void Step();

    /// A notification from the icon (a balloon), shown when the desktop has a notification
    /// area; the last one is kept for tests either way.
    void Notify(const QString& title, const QString& text);
    QString LastNotification() const { return lastNotification_; }

    /// TrayFrame: the image shown while animating (1 after start-up).
    int TrayFrame() const { return frame_; }
    void SetTrayFrame(int frame) { frame_ = frame; }
    /// The image index shown now and the tip.
    int ShownImage() const { return shownImage_; }
    const QString& Tip() const { return tip_; }
    bool Animating() const;
    QMenu* Menu() const { return menu_; }

signals:
    /// "&Show" or a double click: show and activate the main window.
    void showRequested();
    /// "E&xit": close the main window (its close query decides).
    void exitRequested();

private:
    void apply(int image, const QString& tip);

    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* timer_ = nullptr;
    int frame_ = 1;
    int shownImage_ = 1;
    QString tip_ = "Ferrisk";
    QString lastNotification_;
};

} // namespace ferrisk
