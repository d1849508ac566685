/*
 * Decides whether a transfer's file list is acceptable and whether there is room to store it.
 * validateManifest checks a flat list in one go, while TreeManifest::addPage takes a folder
 * transfer page by page and keeps its counts, names, paths and byte total between calls. Both end
 * in _validateFiles, which stops at the first bad entry and returns its error code. The storage
 * functions compute the space needed with a margin, compare it with what is available and
 * recognise errors that mean a full disk.
 */
#include "protocol/LocalTransferPolicy.h"

#include "core/Utf8.h"
#include "protocol/TransferLimits.h"
#include "protocol/TreePathRules.h"

#include <QSet>

#include <cerrno>
#include <limits>

namespace lumadrop {

namespace {

// The length must match exactly and only ASCII digits and letters of either case count. A SHA-256
// digest is 32 bytes, hence the 64 asked for below.
bool isHexDigits(const std::string& text, std::size_t count) {
    if (text.size() != count)
        return false;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Starts from a fresh result, so entries accepted before the error are dropped and the file list
// and total stay empty.
LocalTransferManifestResult failed(const char* code) {
    LocalTransferManifestResult result;
    result.error = QString::fromLatin1(code);
    return result;
}

// Upper-cases the stem, so "con" and "Com1" match as well. The set is built on the first call and
// holds the four plain names plus COM1 to COM9 and LPT1 to LPT9.
bool isReservedDeviceName(const QString& stem) {
    static const QSet<QString> reserved = [] {
        QSet<QString> names{"CON", "PRN", "AUX", "NUL"};
        for (int i = 1; i <= 9; ++i) {
            names.insert(QStringLiteral("COM%1").arg(i));
            names.insert(QStringLiteral("LPT%1").arg(i));
        }
        return names;
    }();
    return reserved.contains(stem.toUpper());
}

} // namespace

bool LocalTransferPolicy::isValidUtf8(QByteArrayView bytes) { return Utf8::isValid(bytes); }

std::optional<QString> LocalTransferPolicy::decodeUtf8Strict(QByteArrayView bytes) { return Utf8::decodeStrict(bytes); }

bool LocalTransferPolicy::isPortableFileName(const QString& name) {
    // The limit is in UTF-8 bytes, not characters: "é" uses two of them.
    if (name.isEmpty() || name.toUtf8().size() > TransferLimits::kMaxFileNameUtf8Bytes)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Windows drops trailing spaces and dots from names, so "a.txt." would end up as "a.txt"
    // there.
    const QChar last = name.back();
    if (last == u' ' || last == u'.')
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F)
            return false;
        switch (u) {
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'/':
        case u'\\':
        case u'|':
        case u'?':
        case u'*':
            return false;
        default:
            break;
        }
    }
    // The stem ends at the first dot, not the last: "con.tar.gz" gives "con" and is refused, while
    // "console.txt" gives "console" and passes.
    const qsizetype dot = name.indexOf(u'.');
    return !isReservedDeviceName(dot < 0 ? name : name.left(dot));
}

// Needs both the prefix and one of the two endings: ".Lumadrop-7.PART" matches, ".lumadrop-7.txt"
// does not.
bool LocalTransferPolicy::isReceiverOwnName(const QString& name) {
    // Case-insensitive: on some file systems the case alone does not tell two names apart.
    return name.startsWith(QLatin1String(".lumadrop-"), Qt::CaseInsensitive) &&
           (name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".journal"), Qt::CaseInsensitive));
}

LocalTransferManifestResult LocalTransferPolicy::validateManifest(const Json& value) {
    if (!value.is_array() || value.empty())
        return failed("files_required");
    if (value.size() > std::size_t(TransferLimits::kMaxFilesPerManifest))
        return failed("too_many_files");
    QSet<QString> seenLowerNames;
    qint64 total = 0;
    // Without a tree, a "path" in an entry is ignored and every file is treated as a loose one,
    // known by its name. The name set and total live for this call only.
    return _validateFiles(value, nullptr, seenLowerNames, total);
}

// Folders are taken before files, and the limits apply to the whole transfer, not to one page.
// Nothing is rolled back on failure: folders added before the bad one remain in _tree and in
// _folderCount.
LocalTransferManifestResult TreeManifest::addPage(const Json& files, const Json& folders, bool first,
                                                  QStringList* folderPaths) {
    if (!folders.is_null()) {
        if (!folders.is_array())
            return failed("invalid_request_shape");
        // Compares with what is left of the allowance, so the page is refused as a whole before
        // any of its folders is added.
        if (qint64(folders.size()) > TransferLimits::kMaxTreeFolders - _folderCount)
            return failed("too_many_files");
        for (const Json& folder : folders) {
            if (!folder.is_string())
                return failed(TreePathRules::kInvalidPath);
            const QString path = QString::fromStdString(folder.get_ref<const std::string&>());
            if (const auto fault = _tree.addFolder(path))
                return failed(*fault);
            // The output list is optional; when given, it receives only folders the tree has
            // accepted, in page order.
            if (folderPaths)
                folderPaths->append(path);
            ++_folderCount;
        }
    }
    // Only the first page must name a file: later ones may hold folders alone.
    if (files.is_array() && files.empty() && !first) {
        // A default result has no error, so a page without files counts as a success with zero
        // bytes.
        LocalTransferManifestResult none;
        return none;
    }
    if (!files.is_array() || files.empty())
        return failed("files_required");
    if (qint64(files.size()) > TransferLimits::kMaxTreeFiles - _fileCount)
        return failed("too_many_files");
    // Passing the members by reference is what makes a loose name repeated on a later page a
    // duplicate and lets the byte total grow across pages.
    LocalTransferManifestResult result =
        LocalTransferPolicy::_validateFiles(files, &_tree, _seenLowerNames, _totalBytes);
    if (result.ok())
        _fileCount += result.files.size();
    return result;
}

LocalTransferManifestResult LocalTransferPolicy::_validateFiles(const Json& value, TreePathRules::Tree* tree,
                                                                QSet<QString>& seenLowerNames, qint64& total) {
    LocalTransferManifestResult result;
    const qint64 totalBefore = total;
    for (const Json& entry : value) {
        if (!entry.is_object())
            return failed("invalid_file_entry");

        const auto nameIt = entry.find("name");
        if (nameIt == entry.end() || !nameIt->is_string())
            return failed("invalid_file_name");
        const QString name = QString::fromStdString(nameIt->get_ref<const std::string&>());
        // The name is tested again with every ".." removed, on a copy because remove edits in
        // place. ".lumadrop-x.pa..rt" passes the first test but becomes ".lumadrop-x.part" and is
        // refused by the second.
        if (!isPortableFileName(name) || isReceiverOwnName(name) ||
            isReceiverOwnName(QString(name).remove(QStringLiteral(".."))))
            return failed("invalid_file_name");

        // A file of a folder is known by its path, whose last component is its name; a loose file by its name.
        std::optional<QString> path;
        std::optional<qint64> modifiedMs;
        bool executable = false;
        // tree is tested first, so only folder transfers read "path", and "modified" and
        // "executable" are read only together with it. A null path is treated like a missing one.
        if (const auto pathIt = entry.find("path"); tree && pathIt != entry.end() && !pathIt->is_null()) {
            if (!pathIt->is_string())
                return failed(TreePathRules::kInvalidPath);
            path = QString::fromStdString(pathIt->get_ref<const std::string&>());
            if (const auto fault = TreePathRules::check(*path))
                return failed(*fault);
            // The slash in the comparison forces a whole last component. For the name "a.txt",
            // "docs/a.txt" fits, while "docs/ba.txt" and a bare "a.txt" do not.
            if (!path->endsWith(QLatin1Char('/') + name))
                return failed(TreePathRules::kInvalidPath);
            if (const auto fault = tree->addFile(*path))
                return failed(*fault);
            if (const auto modifiedIt = entry.find("modified"); modifiedIt != entry.end() && !modifiedIt->is_null()) {
                if (!modifiedIt->is_number_integer())
                    return failed("invalid_file_entry");
                modifiedMs = modifiedIt->get<std::int64_t>();
            }
            if (const auto executableIt = entry.find("executable");
                executableIt != entry.end() && !executableIt->is_null()) {
                if (!executableIt->is_boolean())
                    return failed("invalid_file_entry");
                executable = executableIt->get<bool>();
            }
        } else {
            // Loose names are compared in lower case, so "Photo.jpg" and "photo.JPG" collide even
            // though their spelling differs.
            const QString lowered = name.toLower();
            if (seenLowerNames.contains(lowered))
                return failed("duplicate_file_name");
            seenLowerNames.insert(lowered);
        }

        const auto sizeIt = entry.find("size");
        // Only integer values pass; 10.0 is stored as a float and is refused.
        if (sizeIt == entry.end() || !sizeIt->is_number_integer())
            return failed("invalid_file_size");
        qint64 size;
        if (sizeIt->is_number_unsigned()) {
            const auto unsignedSize = sizeIt->get<std::uint64_t>();
            // Checked while still unsigned, because a value above the signed range would turn
            // negative in the cast.
            if (unsignedSize > std::uint64_t(TransferLimits::kMaxFileSize))
                return failed("invalid_file_size");
            size = qint64(unsignedSize);
        } else {
            size = sizeIt->get<std::int64_t>();
        }
        if (size < 0 || size > TransferLimits::kMaxFileSize)
            return failed("invalid_file_size");

        QString type;
        const auto typeIt = entry.find("type");
        if (typeIt != entry.end() && !typeIt->is_null()) {
            if (!typeIt->is_string() ||
                typeIt->get_ref<const std::string&>().size() > std::size_t(TransferLimits::kMaxTypeUtf8Bytes))
                return failed("invalid_file_type");
            type = QString::fromStdString(typeIt->get_ref<const std::string&>());
        }

        std::optional<QString> sha256;
        const auto digestIt = entry.find("sha256");
        if (digestIt != entry.end() && !digestIt->is_null()) {
            if (!digestIt->is_string() || !isHexDigits(digestIt->get_ref<const std::string&>(), 64))
                return failed("invalid_file_checksum");
            sha256 = QString::fromStdString(digestIt->get_ref<const std::string&>()).toLower();
        }

        // Tested before total is raised, so the caller's running sum does not take in the file
        // that breaks the limit. A sum exactly at the limit is accepted.
        if (total + size > TransferLimits::kMaxTransferSize)
            return failed("transfer_too_large");

        result.files.append(LocalTransferManifestFile{name, size, type, sha256, path, modifiedMs, executable});
        total += size;
    }
    // Reports this call's share only: if earlier pages held 300 bytes and this one adds 200, total
    // is 500 and totalBytes is 200.
    result.totalBytes = total - totalBefore;
    return result;
}

// The result is bytes times multiplier plus a fixed margin: 10 bytes with multiplier 2 need 20
// plus the margin, and 0 bytes still need the margin.
Result<qint64> LocalTransferPolicy::requiredTransferStorageBytes(qint64 bytes, qint64 multiplier) {
    if (bytes < 0 || multiplier < 1)
        return Result<qint64>::failure("invalid_argument", "Storage requirements must be non-negative.");
    qint64 product;
    qint64 required;
    // Saturate rather than wrap: no volume has that much space, so the answer stays "not enough".
    if (__builtin_mul_overflow(bytes, multiplier, &product) ||
        __builtin_add_overflow(product, TransferLimits::kFreeSpaceMarginBytes, &required))
        return std::numeric_limits<qint64>::max();
    return required;
}

bool LocalTransferPolicy::hasEnoughTransferStorage(qint64 availableBytes, qint64 bytes, qint64 multiplier) {
    if (availableBytes < 0)
        return false;
    const Result<qint64> required = requiredTransferStorageBytes(bytes, multiplier);
    // Invalid arguments also end as false, and value() is read only once ok() holds.
    return required.ok() && availableBytes >= required.value();
}

// The numeric code is tried first, but a code that does not match is not final: the message texts
// are still searched.
bool LocalTransferPolicy::isInsufficientStorageError(const FileSystemError& error) {
    if (error.osCode) {
#ifdef Q_OS_WIN
        // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL, and 28 as the C runtime reports ENOSPC.
        const int code = *error.osCode;
        if (code == 28 || code == 39 || code == 112)
            return true;
#else
        // An exhausted disk quota counts as lack of space too, even if the volume itself has room.
        if (*error.osCode == ENOSPC || *error.osCode == EDQUOT)
            return true;
#endif
    }
    const QString text = (error.message + QLatin1Char(' ') + error.osMessage).toLower();
    return text.contains(QLatin1String("no space left")) || text.contains(QLatin1String("disk full")) ||
           text.contains(QLatin1String("not enough space"));
}

} // namespace lumadrop
