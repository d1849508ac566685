#pragma once

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// A temporary folder removed with the fixture. A test without its folder would check nothing, in
// release builds too: stop the whole suite loudly instead.
class TempDir : public QTemporaryDir {
public:
    TempDir() : QTemporaryDir() {
        if (!isValid()) {
            std::fprintf(stderr, "TempDir: cannot create a temporary folder: %s\n", qPrintable(errorString()));
            std::abort();
        }
    }
    QString file(const QString& name) const { return filePath(name); }
};
