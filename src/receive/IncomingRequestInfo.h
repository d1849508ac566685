#pragma once

#include "protocol/TransferFileInfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace lumadrop {

class WinIncomingTransferRequest;

// What the incoming-transfer state shows of a request: a copy taken when it arrived. The request itself
// (whose decision changes in place) stays with the holder that answers it.
struct IncomingRequestInfo {
    Q_GADGET
    Q_PROPERTY(QString transferId MEMBER transferId CONSTANT)
    Q_PROPERTY(QString senderName MEMBER senderName CONSTANT)
    Q_PROPERTY(int senderColor MEMBER senderColor CONSTANT)
    Q_PROPERTY(QVariantList files READ fileList CONSTANT)
    Q_PROPERTY(QString senderAddress MEMBER senderAddress CONSTANT)
    Q_PROPERTY(QString senderFingerprint MEMBER senderFingerprint CONSTANT)
    // Empty when the sender named no kind.
    Q_PROPERTY(QString transferKind READ transferKindText CONSTANT)
    Q_PROPERTY(qint64 totalSize READ totalSize CONSTANT)
    // Files announced in all (a long tree's files arrive after it is accepted, so files may hold fewer).
    Q_PROPERTY(qint64 fileCount READ fileCount CONSTANT)
    Q_PROPERTY(int folderCount MEMBER folderCount CONSTANT)

public:
    QString transferId;
    QString senderName;
    int senderColor = 0;
    QList<TransferFileInfo> files;
    QString senderAddress;
    QString senderFingerprint;
    std::optional<QString> transferKind;
    qint64 receivedAtMs = 0;    // UTC
    qint64 announcedFiles = -1; // -1: what files holds
    qint64 announcedBytes = -1;
    int folderCount = 0; // folders of a tree, top-level ones included
    QStringList roots;   // the top-level folders of a tree, as announced

    static IncomingRequestInfo of(const WinIncomingTransferRequest& request);

    qint64 totalSize() const;
    qint64 fileCount() const { return announcedFiles >= 0 ? announcedFiles : files.size(); }
    QVariantList fileList() const;
    QString transferKindText() const { return transferKind.value_or(QString()); }

    bool operator==(const IncomingRequestInfo&) const = default;
};

} // namespace lumadrop
