// The preferences file as it is found on disk: read through the store itself, then written back by it.
#include "FuzzCheck.h"

#include "core/Json.h"
#include "storage/JsonPreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lumadrop;

namespace {

struct Typed {
    bool present = false;
    std::optional<QString> text;
    std::optional<bool> flag;
    std::optional<qint64> number;

    bool operator==(const Typed&) const = default;
};

Typed read(const JsonPreferencesStore& store, const QString& key) {
    return {store.contains(key), store.getString(key), store.getBool(key), store.getInt(key)};
}

// A folder in memory when there is one: every input is written to a file and read from it.
const QString& folder() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/lumadrop-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/lumadrop-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

const QString kProbeKey = QStringLiteral("fuzz_probe");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = folder() + QStringLiteral("/preferences.json");
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".corrupt"));
    {
        QFile out(file);
        fuzz::check(out.open(QIODevice::WriteOnly) &&
                        out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                    "the fuzz folder is writable");
    }
    const JsonPreferencesStore store(file);
    const JsonPreferencesStore again(file);
    fuzz::check(again.loadResult().ok() == store.loadResult().ok() &&
                    (store.loadResult().ok() || again.loadResult().error() == store.loadResult().error()),
                "reading is deterministic");
    if (!store.loadResult().ok())
        return 0;

    // The keys the file holds, as the store's own parser sees them.
    const Result<Json> parsed = JsonParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::check(parsed.ok() && parsed->is_object(), "a loaded file is a JSON object");
    QList<QPair<QString, Typed>> before;
    for (const auto& [key, value] : parsed->items()) {
        const QString name = QString::fromStdString(key);
        before.append({name, read(store, name)});
        fuzz::check(before.last().second.present, "every member is a preference");
    }

    // Any write rewrites the whole file; everything else must read back as it was.
    JsonPreferencesStore writer(file);
    if (!writer.setBool(kProbeKey, true))
        return 0;
    const JsonPreferencesStore reread(file);
    fuzz::check(reread.loadResult().ok(), "a written file reads back");
    for (const auto& [key, typed] : before) {
        if (key != kProbeKey)
            fuzz::check(read(reread, key) == typed, "a preference survives a rewrite of the file");
    }
    fuzz::check(reread.getBool(kProbeKey) == true, "the written preference is there");
    return 0;
}
