#pragma once

#include <QString>

namespace lumadrop {

// Turns a local file name into one every receiver accepts (LocalTransferPolicy::isPortableFileName):
// Linux allows colons, trailing dots, device names and names a Windows receiver would refuse.
class PortableFileName {
public:
    // Stands for a name that has no usable character left.
    static constexpr QStringView kEmptyNameReplacement = u"_";
    // Longer extensions are not worth keeping when a name must be shortened.
    static constexpr qsizetype kMaxKeptExtensionBytes = 32;

    static QString from(const QString& name);

    // The extension part of a portable name: from its last dot, unless that dot leads the name or the part
    // is too long to keep. Empty when there is none.
    static QString keptExtension(const QString& name);
    // stem + suffix + extension, the stem shortened (at character boundaries) so that the whole stays
    // within the name limit.
    static QString fitted(const QString& stem, const QString& suffix, const QString& extension);
};

} // namespace lumadrop
