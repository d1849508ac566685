/*
 * Declares the QML-facing object behind the transfer page: read-only state plus three calls that
 * answer or clear an incoming transfer. QML bindings read the properties and read them again after
 * a signal: deviceChanged covers the name, receiveChanged everything about the transfer.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// Named only, since this header holds nothing more than a pointer to it.
class AppContext;

// What the transfer page shows until its full screen arrives: this device's name and the incoming
// transfer with its answers.
class TransferPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceChanged)
    // "idle", "pendingRequest", "receiving" or "done".
    Q_PROPERTY(QString phase READ phase NOTIFY receiveChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY receiveChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY receiveChanged)
    Q_PROPERTY(QString totalSize READ totalSize NOTIFY receiveChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY receiveChanged)
    Q_PROPERTY(double progress READ progress NOTIFY receiveChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY receiveChanged)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY receiveChanged)
    Q_PROPERTY(QString noteKey READ noteKey NOTIFY receiveChanged)

public:
    // QML creates its elements through this one, as it can pass no context.
    explicit TransferPageController(QObject* parent = nullptr);
    explicit TransferPageController(AppContext* context, QObject* parent = nullptr);

    QString deviceName() const;
    QString phase() const;
    QString senderName() const;
    int fileCount() const;
    QString totalSize() const;
    int secondsLeft() const;
    double progress() const;
    bool succeeded() const;
    QString savedPath() const;
    QString noteKey() const;

    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void deviceChanged();
    // Shared by all the transfer's properties, so one emission makes every binding on them
    // evaluate again, even if only progress moved.
    void receiveChanged();

private:
    AppContext* _context;
};

} // namespace lumadrop
