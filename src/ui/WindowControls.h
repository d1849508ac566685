#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// What the title bar does to its window: minimise, maximise or restore, close, and the window manager's
// own move and resize (so dragging works on X11 and Wayland alike). The maximised flag follows the
// window's real state, also when something else maximised it.
class WindowControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    // Something of the window can be seen: shown, not minimised, not unmapped. Animations run only then.
    Q_PROPERTY(bool exposed READ exposed NOTIFY exposedChanged)

public:
    explicit WindowControls(QObject* parent = nullptr);

    QQuickWindow* window() const { return _window; }
    void setWindow(QQuickWindow* window);
    bool maximized() const { return _maximized; }
    bool exposed() const { return _exposed; }

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    Q_INVOKABLE bool startMove();
    // edges: Qt::Edges flags (1 top, 2 left, 4 right, 8 bottom).
    Q_INVOKABLE bool startResize(int edges);

Q_SIGNALS:
    void windowChanged();
    void maximizedChanged();
    void exposedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _sync();

    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _stateConnection;
    bool _maximized = false;
    bool _exposed = false;
};

} // namespace lumadrop
