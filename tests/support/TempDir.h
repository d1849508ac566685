#pragma once

#include <QTemporaryDir>

// A temporary folder removed with the fixture; fails the test loudly if it cannot be made.
class TempDir : public QTemporaryDir {
public:
    TempDir() : QTemporaryDir() { Q_ASSERT(isValid()); }
    QString file(const QString& name) const { return filePath(name); }
};
