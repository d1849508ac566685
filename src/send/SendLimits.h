#pragma once

#include <QtGlobal>

#include <chrono>

namespace lumadrop::SendLimits {

using namespace std::chrono_literals;

// Asking a device (transfer request, decision polls).
inline constexpr std::chrono::milliseconds kRequestConnectTimeout = 8s;
inline constexpr std::chrono::milliseconds kRequestResponseTimeout = 12s;
inline constexpr std::chrono::milliseconds kPollResponseTimeout = 15s;
inline constexpr std::chrono::milliseconds kPollInterval = 400ms;
inline constexpr std::chrono::milliseconds kDecisionDeadline = 120s;

// Telling a device that a transfer is off.
inline constexpr std::chrono::milliseconds kCancelConnectTimeout = 3s;
inline constexpr std::chrono::milliseconds kCancelResponseTimeout = 5s;

// Uploading files.
inline constexpr std::chrono::milliseconds kUploadConnectTimeout = 8s;
inline constexpr std::chrono::milliseconds kUploadResponseTimeout = 60s;
inline constexpr std::chrono::milliseconds kUploadAnswerBodyTimeout = 60s;
inline constexpr std::chrono::milliseconds kStallTimeout = 60s;
inline constexpr std::chrono::milliseconds kProgressInterval = 200ms;
inline constexpr qint64 kUploadChunkBytes = 64 * 1024;

// A peer's JSON answers are a few dozen bytes; anything past this is refused unread.
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// The decision on a tree names the files the receiver already has: a few bytes for each of up to 100 000.
inline constexpr qint64 kMaxTreeAnswerBytes = 2 * 1024 * 1024;
// While a receiver that accepted a tree still makes its folders and looks for what it has, the wait for the
// decision goes on for at least this long after each answer that says so.
inline constexpr std::chrono::milliseconds kCheckingGrace = 30s;

// A long tree's manifest is cut into pages: the request's own leaves room for the proof (a certificate, a
// signature) and the other members within the receiver's 256 KiB; later pages hold only entries.
inline constexpr qint64 kFirstPageBytes = 200 * 1024;
inline constexpr qint64 kPageBytes = 240 * 1024;
inline constexpr std::chrono::milliseconds kPageResponseTimeout = 30s;

// Small files of a tree go in batches (the receiver's own bounds: ServerLimits).
inline constexpr int kMaxBatchFiles = 1024;
inline constexpr qint64 kMaxBatchFileBytes = 1024 * 1024;
inline constexpr qint64 kMaxBatchBytes = 16 * 1024 * 1024;

// Hashing spreads over this many threads once there is enough to hash that a thread's start is lost in it.
inline constexpr int kMaxHashThreads = 4;
inline constexpr qint64 kParallelHashBytes = 32 * 1024 * 1024;

// Hashing reads large blocks so the digest runs at the speed of the disk and SHA extensions.
inline constexpr qint64 kHashBlockBytes = 1024 * 1024;

inline constexpr double kBytesPerMebibyte = 1024.0 * 1024.0;

} // namespace lumadrop::SendLimits
