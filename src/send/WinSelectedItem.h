#pragma once

#include "send/PickedFile.h"
#include "send/WinSelectionType.h"

#include <QList>

namespace lumadrop {

// What the manifest builder receives: a payload's file list.
struct WinSelectedItem {
    WinSelectionType type = WinSelectionType::Files;
    QList<PickedFile> files;

    static WinSelectedItem ofFiles(QList<PickedFile> files) { return {WinSelectionType::Files, std::move(files)}; }

    bool operator==(const WinSelectedItem&) const = default;
};

} // namespace lumadrop
