#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace lumadrop {

// The rules a folder's relative paths obey before anything of the tree is written: each component is a
// portable file name, the path is relative and bounded, and the entries of one tree never name the same
// place twice (case alone does not tell two places apart on every file system) nor one place as both a file
// and a folder. Failures are the 400 codes the receiver answers with.
class TreePathRules {
public:
    // Deep enough for any real tree, shallow enough that walking a path stays cheap.
    static constexpr int kMaxDepth = 64;
    // Leaves a third of Linux's 4096-byte path limit to the save folder the tree is created in.
    static constexpr int kMaxPathUtf8Bytes = 2730;

    static constexpr const char* kInvalidPath = "invalid_path";
    static constexpr const char* kPathTooDeep = "path_too_deep";
    static constexpr const char* kPathTooLong = "path_too_long";
    static constexpr const char* kDuplicatePath = "duplicate_path";
    static constexpr const char* kPathConflict = "path_conflict";

    // "Photos/2024/harbour.jpg": components joined by "/" only. The failure code, or nothing when valid.
    static std::optional<const char*> check(const QString& path);

    // The entries of one tree, in any order (pages of a manifest included): each new entry is checked on its
    // own and against the entries seen so far. Places are kept as 64-bit hashes of their folded paths, so a
    // tree of 100 000 entries costs about 2 MB; a collision can only refuse a tree, never let one through.
    class Tree {
    public:
        std::optional<const char*> addFile(const QString& path);
        std::optional<const char*> addFolder(const QString& path);

    private:
        std::optional<const char*> _add(const QString& path, bool folder);

        QSet<size_t> _files;
        QSet<size_t> _folders;  // declared, and implied by the entries below them
        QSet<size_t> _declared; // declared empty folders, which may not repeat
    };
};

} // namespace lumadrop
