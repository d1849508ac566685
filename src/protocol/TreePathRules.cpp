/*
 * Checks the paths of a tree one at a time, first each path alone and then against the places
 * already taken. Paths are case-folded and hashed, and an entry also claims the folders above it,
 * so conflicts show up in whichever order entries come.
 */
#include "protocol/TreePathRules.h"

#include "protocol/LocalTransferPolicy.h"

#include <QStringView>

namespace lumadrop {

namespace {

// The seed must stay the same for all places, since a parent's hash is compared with hashes stored
// by earlier calls.
constexpr size_t kHashSeed = 0x4c756d61;

size_t placeOf(QStringView foldedPath) { return qHash(foldedPath, kHashSeed); }

} // namespace

std::optional<const char*> TreePathRules::check(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/'))
        return kInvalidPath;
    if (path.toUtf8().size() > kMaxPathUtf8Bytes)
        return kPathTooLong;
    int depth = 0;
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (++depth > kMaxDepth)
            return kPathTooDeep;
        const QString name = component.toString();
        // An empty component ("a//b") is a path that means something else on another system.
        if (!LocalTransferPolicy::isPortableFileName(name) || LocalTransferPolicy::isReceiverOwnName(name))
            return kInvalidPath;
    }
    return std::nullopt;
}

std::optional<const char*> TreePathRules::Tree::addFile(const QString& path) { return _add(path, false); }

std::optional<const char*> TreePathRules::Tree::addFolder(const QString& path) { return _add(path, true); }

std::optional<const char*> TreePathRules::Tree::_add(const QString& path, bool folder) {
    if (const auto fault = check(path))
        return fault;
    const QString folded = path.toCaseFolded();
    const size_t place = placeOf(folded);
    if (_files.contains(place))
        return folder ? kPathConflict : kDuplicatePath;
    if (folder) {
        // Only a repeated declaration is a duplicate: after the file "a/b", folder "a" may still
        // be declared once.
        if (_declared.contains(place))
            return kDuplicatePath;
    } else if (_folders.contains(place)) {
        return kPathConflict;
    }
    // Every folder above the entry is a folder of the tree: none of them may be a file.
    QList<size_t> parents;
    // For "a/b/c" the slashes at 1 and 3 give the parents "a" and "a/b".
    for (qsizetype slash = folded.indexOf(u'/'); slash >= 0; slash = folded.indexOf(u'/', slash + 1)) {
        const size_t parent = placeOf(QStringView(folded).left(slash));
        if (_files.contains(parent))
            return kPathConflict;
        parents << parent;
    }
    // Parents are stored only after all of them passed, so a refused entry leaves the sets
    // unchanged.
    for (const size_t parent : parents)
        _folders.insert(parent);
    if (folder) {
        _declared.insert(place);
        _folders.insert(place);
    } else {
        _files.insert(place);
    }
    return std::nullopt;
}

} // namespace lumadrop
