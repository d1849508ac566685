#pragma once

#include "send/PickedFile.h"
#include "send/WinTextItem.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace lumadrop {

// What the user has collected to send. Immutable: every change returns a new basket. Nothing is read from
// disk while collecting; folders are listed only when a payload is built.
class WinSendBasket {
    Q_GADGET
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(int itemCount READ itemCount)
    Q_PROPERTY(qint64 knownBytes READ knownBytes)
    // QML reads lists of records as variant lists.
    Q_PROPERTY(QVariantList files READ fileList)
    Q_PROPERTY(QStringList folders READ folders)
    Q_PROPERTY(QVariantList texts READ textList)
public:
    WinSendBasket() = default;

    const QList<PickedFile>& files() const { return _files; }
    const QStringList& folders() const { return _folders; }
    const QList<WinTextItem>& texts() const { return _texts; }

    bool isEmpty() const { return _files.isEmpty() && _folders.isEmpty() && _texts.isEmpty(); }
    // A folder counts as one item.
    int itemCount() const { return int(_files.size() + _folders.size() + _texts.size()); }
    // Folders add nothing: their content is unknown until sending.
    qint64 knownBytes() const;
    QVariantList fileList() const;
    QVariantList textList() const;

    // Files without a path, or whose path is already in the basket, are left out.
    WinSendBasket addFiles(const QList<PickedFile>& files) const;
    WinSendBasket addFolder(const QString& path) const;
    WinSendBasket addText(const QString& text, const std::optional<QString>& name, const QDateTime& localNow) const;

    bool operator==(const WinSendBasket&) const = default;

private:
    QList<PickedFile> _files;
    QStringList _folders;
    QList<WinTextItem> _texts;
};

} // namespace lumadrop
