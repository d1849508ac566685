/*
 * Each add method copies the basket, changes the copy and returns it, so earlier baskets keep
 * their content. Qt's implicit sharing makes such a copy cheap until one of its lists is altered.
 */
#include "send/WinSendBasket.h"

#include "core/VariantLists.h"

#include <QSet>

namespace lumadrop {

qint64 WinSendBasket::knownBytes() const {
    qint64 total = 0;
    for (const PickedFile& file : _files)
        total += file.size;
    // A file of 100 bytes and a text whose byteLength() is 20 give 120.
    for (const WinTextItem& text : _texts)
        total += text.byteLength();
    return total;
}

QVariantList WinSendBasket::fileList() const { return VariantLists::of(_files); }

QVariantList WinSendBasket::textList() const { return VariantLists::of(_texts); }

WinSendBasket WinSendBasket::addFiles(const QList<PickedFile>& files) const {
    QSet<QString> present;
    for (const PickedFile& file : _files)
        present.insert(file.path);
    WinSendBasket next = *this;
    // Only paths already in the basket are checked, so repeats within one call stay.
    for (const PickedFile& file : files) {
        if (!file.path.isEmpty() && !present.contains(file.path))
            next._files.append(file);
    }
    return next;
}

WinSendBasket WinSendBasket::addFolder(const QString& path) const {
    // Paths are compared exactly as written, so another spelling of the same folder becomes a
    // second entry.
    if (_folders.contains(path))
        return *this;
    WinSendBasket next = *this;
    next._folders.append(path);
    return next;
}

WinSendBasket WinSendBasket::addText(const QString& text, const std::optional<QString>& name,
                                     const QDateTime& localNow) const {
    WinSendBasket next = *this;
    // Equal texts are not merged, unlike files and folders.
    next._texts.append(WinTextItem(text, name, localNow));
    return next;
}

} // namespace lumadrop
