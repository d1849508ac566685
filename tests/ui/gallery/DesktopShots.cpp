/*
 * Runs the tray service and the transfer alerts against a desktop that merely records what it is
 * given, then saves the records as pictures. The tray entries are rebuilt as a QMenu and grabbed;
 * the first toast is painted by toastCard(). One recording object plays the different desktop
 * roles, and it lives as a local of the call together with the services that use it.
 */
#include "DesktopShots.h"

#include "alerts/NotificationService.h"
#include "alerts/WinTransferAlerts.h"
#include "alerts/WinTrayService.h"
#include "composition/AppServices.h"
#include "platform/AlertWindow.h"
#include "platform/ClosableWindow.h"
#include "platform/DesktopNotifications.h"
#include "platform/TaskbarProgress.h"
#include "platform/TrayIcon.h"
#include "receive/WinReceiveState.h"

#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace lumadrop {

namespace {

// Keeps what the services hand to the desktop instead of showing it.
struct CapturedDesktop : TrayIcon, DesktopNotifications, TaskbarProgress, AlertWindow, ClosableWindow {
    // Replaced whole by setMenu(), so it holds the latest menu, while toasts pile up in the order
    // they were shown.
    QList<TrayMenuEntry> menu;
    QList<DesktopToast> toasts;
    bool setIcon() override { return true; }
    bool setTooltip(const QString&) override { return true; }
    bool setMenu(const QList<TrayMenuEntry>& entries) override {
        menu = entries;
        return true;
    }
    bool listen(Listener) override { return true; }
    void popUpMenu() override {}
    bool destroy(int) override { return true; }
    // The handle is the count after appending, so the first toast gets 1 and 0 is not handed out.
    // The callback is dropped: no button press is reported back.
    Handle show(const DesktopToast& toast, Activated) override {
        toasts.append(toast);
        return Handle(toasts.size());
    }
    void close(Handle) override {}
    void setProgress(double) override {}
    bool isInFront() const override { return false; }
    void bringToFront() override {}
    void setPreventClose(bool) override {}
    void onCloseRequested(std::function<void()>) override {}
    void hide() override {}
};

// Runs a nested event loop for the given time, so painting and timers go on; a plain sleep would
// hold them up too.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A toast drawn the way notification servers commonly lay one out: app name, title, body, buttons.
QImage toastCard(const DesktopToast& toast) {
    const int width = 380;
    // A row of buttons adds 44 pixels. It starts 48 above the lower edge, at 108, just below the
    // body text, which ends at 100.
    const int height = toast.buttons.isEmpty() ? 112 : 156;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the fill also keeps the corners outside the rounded card
    // clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the one-pixel outline on whole pixels, where antialiasing does not
    // blur its straight edges.
    card.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 12, 12);
    p.fillPath(card, QColor(0x2b, 0x2d, 0x31));
    p.setPen(QColor(0x44, 0x47, 0x4d));
    p.drawPath(card);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(0xa0, 0xa4, 0xab));
    p.drawText(QRect(16, 12, width - 32, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumadrop"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(16, 34, width - 32, 22), Qt::AlignLeft | Qt::AlignVCenter, toast.title);
    font.setBold(false);
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(0xd6, 0xd8, 0xdc));
    p.drawText(QRect(16, 60, width - 32, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, toast.body);
    // Shares 348 usable pixels with gaps of 8: two buttons get (348 - 8) / 2 = 170 each, three get
    // 332 / 3 = 110. Without buttons the division would be by zero, hence the separate case.
    const int buttonWidth =
        toast.buttons.isEmpty() ? 0 : (width - 32 - 8 * (toast.buttons.size() - 1)) / int(toast.buttons.size());
    for (int i = 0; i < toast.buttons.size(); ++i) {
        const QRect button(16 + i * (buttonWidth + 8), height - 48, buttonWidth, 32);
        QPainterPath shape;
        shape.addRoundedRect(button, 6, 6);
        p.fillPath(shape, QColor(0x3c, 0x3f, 0x45));
        p.drawText(button, Qt::AlignCenter, toast.buttons.at(i));
    }
    return image;
}

} // namespace

void shootDesktopPieces(AppServices& services, const WinReceiveState& pendingRequest, const QDir& out,
                        const QString& suffix) {
    CapturedDesktop desktop;
    NotificationService gate(&services.notificationPrefs(), &services.language(), services.clock());
    // gate and desktop are declared before the services that hold them and so are destroyed after
    // them.
    WinTrayService tray(services.preferences(), gate, desktop, desktop, desktop, desktop, [] {});
    tray.init();
    QMenu menu;
    for (const TrayMenuEntry& entry : desktop.menu) {
        if (entry.separator)
            menu.addSeparator();
        else
            menu.addAction(entry.label);
    }
    // popup() returns at once, unlike exec(), so the menu can be grabbed while it is open.
    menu.popup(QPoint(40, 40));
    settle(400);
    menu.grab().save(out.filePath(QStringLiteral("tray-menu-%1.png").arg(suffix)));
    menu.hide();

    WinTransferAlerts alerts(services.receiveState(), services.sendBatch(), gate, desktop, desktop, desktop, {});
    // Goes from no earlier state straight to the request, calling the alerts directly instead of
    // through the state holder.
    alerts.onReceiveChanged(std::nullopt, pendingRequest);
    // If the alerts raised no toast, there is no first entry to read and no picture is written.
    if (!desktop.toasts.isEmpty())
        toastCard(desktop.toasts.first()).save(out.filePath(QStringLiteral("toast-request-%1.png").arg(suffix)));
    alerts.dispose();
}

} // namespace lumadrop
