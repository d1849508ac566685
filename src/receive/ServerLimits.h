#pragma once

#include <QtGlobal>

#include <chrono>

namespace lumadrop::ServerLimits {

using namespace std::chrono_literals;

inline constexpr int kMaxPendingRequests = 32;
inline constexpr int kMaxSessions = 8;
inline constexpr std::chrono::milliseconds kPendingRequestLifetime = 180s;
inline constexpr std::chrono::milliseconds kSessionIdleLifetime = 600s;
inline constexpr std::chrono::milliseconds kKeepAliveIdle = 200s;
inline constexpr int kMaxSenderNameUnits = 50;

// Limits of the HTTP edge that keep one hostile peer from starving the others.
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr int kMaxConnections = 64;
inline constexpr int kMaxConnectionsPerAddress = 16;
// From TCP accept (or the first byte of a later request) to a complete request head, TLS included.
inline constexpr std::chrono::milliseconds kHeadTimeout = 30s;
// A request body that delivers nothing for this long is treated as broken.
inline constexpr std::chrono::milliseconds kBodyIdleTimeout = 200s;
// After an early answer, how long unread request bytes are drained so the peer can read the answer.
inline constexpr std::chrono::milliseconds kLingerTime = 2s;
// Unread body bytes at most this large are drained to keep the connection; larger ones close it.
inline constexpr qint64 kMaxDrainBytes = 1024 * 1024;
// Qt allocates every read from the TCP socket anew, up to the read buffer size: kept below glibc's
// mmap threshold (128 KiB), that memory is reused rather than mapped, faulted in and trimmed each time.
inline constexpr qint64 kSocketReadChunk = 64 * 1024;
inline constexpr qint64 kSocketReadBuffer = 64 * 1024;
// A received file is hashed and written on a worker in blocks of this size. Reading the socket pauses
// while more than kMaxUnwrittenBytes wait for the worker, and resumes once half of them are done.
inline constexpr qsizetype kWriteBlock = 256 * 1024;
inline constexpr qsizetype kMaxUnwrittenBytes = 4 * 1024 * 1024;
// Progress events of one upload are at least this far apart (first chunk and completion aside).
inline constexpr std::chrono::milliseconds kProgressInterval = 200ms;

} // namespace lumadrop::ServerLimits
