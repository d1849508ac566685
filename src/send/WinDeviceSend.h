#pragma once

#include "identity/LocalDevice.h"
#include "send/WinDeviceSendPhase.h"
#include "send/WinSendFailure.h"

#include <optional>

namespace lumadrop {

// One device of a send batch as the screens show it. Never changed in place: every change is a copy.
struct WinDeviceSend {
    Q_GADGET
    Q_PROPERTY(lumadrop::LocalDevice device MEMBER device CONSTANT)
    Q_PROPERTY(lumadrop::WinDeviceSendPhase phase MEMBER phase CONSTANT)
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    Q_PROPERTY(double speedMBps MEMBER speedMBps CONSTANT)
    Q_PROPERTY(qint64 bytesSent MEMBER bytesSent CONSTANT)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes CONSTANT)
    Q_PROPERTY(int fileIndex MEMBER fileIndex CONSTANT)
    Q_PROPERTY(int totalFiles MEMBER totalFiles CONSTANT)
    Q_PROPERTY(int acceptanceCountdown MEMBER acceptanceCountdown CONSTANT)
    Q_PROPERTY(bool hasFailure READ hasFailure CONSTANT)
    // Meaningful only with hasFailure.
    Q_PROPERTY(lumadrop::WinSendFailure failure READ failureOrOther CONSTANT)
    Q_PROPERTY(bool isFinal READ isFinal CONSTANT)
    // The technical text behind a failure of kind Other ("Device returned error (401)."); empty otherwise.
    Q_PROPERTY(QString failureMessage READ failureMessageOrEmpty CONSTANT)

public:
    static constexpr int kAcceptanceSeconds = 120;

    // Fields copyWith may replace; an unset member keeps the current value.
    struct Changes {
        std::optional<WinDeviceSendPhase> phase{};
        std::optional<double> progress{};
        std::optional<double> speedMBps{};
        std::optional<qint64> bytesSent{};
        std::optional<qint64> totalBytes{};
        std::optional<int> fileIndex{};
        std::optional<int> totalFiles{};
        std::optional<int> acceptanceCountdown{};
        std::optional<std::optional<WinSendFailure>> failure{};
        std::optional<std::optional<QString>> failureMessage{};
    };

    LocalDevice device;
    WinDeviceSendPhase phase = WinDeviceSendPhase::Preparing;
    double progress = 0;
    double speedMBps = 0;
    qint64 bytesSent = 0;
    qint64 totalBytes = 0;
    int fileIndex = 0;
    int totalFiles = 0;
    int acceptanceCountdown = kAcceptanceSeconds;
    std::optional<WinSendFailure> failure;
    // The English technical text behind the failure, for kinds too vague to act on (`other`).
    std::optional<QString> failureMessage;

    static WinDeviceSend fresh(const LocalDevice& device) {
        WinDeviceSend send;
        send.device = device;
        return send;
    }

    WinDeviceSend copyWith(const Changes& changes) const {
        WinDeviceSend copy = *this;
        if (changes.phase)
            copy.phase = *changes.phase;
        if (changes.progress)
            copy.progress = *changes.progress;
        if (changes.speedMBps)
            copy.speedMBps = *changes.speedMBps;
        if (changes.bytesSent)
            copy.bytesSent = *changes.bytesSent;
        if (changes.totalBytes)
            copy.totalBytes = *changes.totalBytes;
        if (changes.fileIndex)
            copy.fileIndex = *changes.fileIndex;
        if (changes.totalFiles)
            copy.totalFiles = *changes.totalFiles;
        if (changes.acceptanceCountdown)
            copy.acceptanceCountdown = *changes.acceptanceCountdown;
        if (changes.failure)
            copy.failure = *changes.failure;
        if (changes.failureMessage)
            copy.failureMessage = *changes.failureMessage;
        return copy;
    }

    bool isFinal() const { return isFinalPhase(phase); }
    bool hasFailure() const { return failure.has_value(); }
    WinSendFailure failureOrOther() const { return failure.value_or(WinSendFailure::Other); }
    QString failureMessageOrEmpty() const { return failureMessage.value_or(QString()); }

    // Every field, the device's included (a device alone compares by name and address).
    bool operator==(const WinDeviceSend& other) const {
        return device.hasSameFields(other.device) && phase == other.phase && progress == other.progress &&
               speedMBps == other.speedMBps && bytesSent == other.bytesSent && totalBytes == other.totalBytes &&
               fileIndex == other.fileIndex && totalFiles == other.totalFiles &&
               acceptanceCountdown == other.acceptanceCountdown && failure == other.failure;
    }
};

} // namespace lumadrop
