#pragma once

#include "send/WinSendPayload.h"

#include "send/WinDeviceSend.h"
#include "send/WinSendBatchState.h"
#include "ui/BatchFooter.h"
#include "ui/BatchLine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumadrop {

class AppLocalizations;
class WinSendBasket;

// What the send deck writes and how it colours it, derived from the batch, the basket, the device list
// and the selection. Colours are named by role ("quiet", "accent", "accentLight", "success", "failure",
// "warning", "bright"); the theme turns them into colours.
class SendDeckTexts {
public:
    static constexpr int kMaxDevices = 20;

    using Line = BatchLine;
    using Footer = BatchFooter;

    // 0 B, 512 B, 1.5 KB, 12.0 MB, 1.25 GB: a point for decimals, no grouping.
    static QString formatBytes(qint64 bytes);
    // Whole seconds an entry still needs at its speed; 0 while the speed is unknown or not sending.
    static qint64 remainingSeconds(const WinDeviceSend& send);

    // Devices counted by the pill: the batch's entries while one exists, else the selection.
    static int count(const WinSendBatchState& batch, int selectionSize);
    static QString countPill(const AppLocalizations& texts, int count);
    static QString statusLine(const AppLocalizations& texts, const WinSendBatchState& batch, bool deviceListEmpty,
                              bool scanning, int selectionSize);
    // folders: what the basket's folders hold, once every one of them is counted ("1 folder · 3200 files");
    // without it a folder is counted as one item.
    static QString itemsDetail(const AppLocalizations& texts, const WinSendBasket& basket,
                               const std::optional<WinSendPayload::FolderContents>& folders = std::nullopt);
    static Line batchLine(const AppLocalizations& texts, const WinSendBatchState& batch);
    static Footer footer(const AppLocalizations& texts, const WinSendBatchState& batch);

    // The orb's status under its name; entry is the device's entry in the batch, if any.
    static QString orbStatus(const AppLocalizations& texts, const std::optional<WinDeviceSend>& entry, bool selected);
    static QString orbColour(const std::optional<WinDeviceSend>& entry);
    static QString shortFailure(const AppLocalizations& texts, std::optional<WinSendFailure> failure);
    static QString longFailure(const AppLocalizations& texts, const WinDeviceSend& entry);

    // "Preparing…", "Send to {device}" with the first listed device that is selected, or "Send to {n} devices".
    static QString sendButtonLabel(const AppLocalizations& texts, bool preparing, const QList<LocalDevice>& devices,
                                   const QStringList& selection);
};

} // namespace lumadrop
