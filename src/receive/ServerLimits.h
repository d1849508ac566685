#pragma once

#include <QtGlobal>

#include <chrono>

namespace lumadrop::ServerLimits {

using namespace std::chrono_literals;

inline constexpr int kMaxPendingRequests = 32;
inline constexpr int kMaxSessions = 8;
// One sender's share, counted both by certificate fingerprint and by source address (keys cost
// nothing to make, addresses do): a batch asks one device one thing at a time, so four pending
// requests leave a person room for a few batches, and eight senders are needed to fill the cap.
inline constexpr int kMaxPendingPerSender = 4;
// Two sessions per sender: four senders are needed to hold all eight.
inline constexpr int kMaxSessionsPerSender = 2;
// Transfer requests each source address may have checked: a burst, then one per interval. A person
// asks a device one thing at a time and waits for the answer (four pending at most), so sixteen cover
// a few batches with their retries, and two a second is more than anyone sends by hand; a flood of
// validly signed requests then costs two signature checks a second per address, not thousands.
inline constexpr int kRequestBurstPerAddress = 16;
inline constexpr std::chrono::milliseconds kRequestRefillInterval = 500ms;
// Addresses whose request budget is remembered at once (about 100 bytes each). Beyond it the budget
// nearest to full is forgotten, which gives its address no more than a new address gets anyway.
inline constexpr qsizetype kMaxRateLimitedAddresses = 1024;
// A transfer request body (at most 256 KiB of JSON) arrives within this or the request is dropped:
// a trickled body would otherwise hold its pending slot for as long as it keeps trickling.
inline constexpr std::chrono::milliseconds kRequestBodyDeadline = 20s;
// An upload that delivers fewer than kMinUploadBytesPerWindow bytes in any window of
// kUploadRateWindow (about 2 KiB/s) is a broken body. Time the receiver itself holds the body
// back (its writer is behind) does not count.
inline constexpr std::chrono::milliseconds kUploadRateWindow = 30s;
inline constexpr qint64 kMinUploadBytesPerWindow = 64 * 1024;
// A session ends, whatever it does, this long after it opened plus the time its announced size
// takes at kSessionDeadlineBytesPerSecond (10 GiB: about 11.6 h more).
inline constexpr std::chrono::milliseconds kSessionBaseDeadline = 600s;
inline constexpr qint64 kSessionDeadlineBytesPerSecond = 256 * 1024;
inline constexpr std::chrono::milliseconds kPendingRequestLifetime = 180s;
inline constexpr std::chrono::milliseconds kSessionIdleLifetime = 600s;
inline constexpr std::chrono::milliseconds kKeepAliveIdle = 200s;
inline constexpr int kMaxSenderNameUnits = 50;

// Limits of the HTTP edge that keep one hostile peer from starving the others.
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// An idle connection costs the receiver about 0.7 KiB: 512 of them stay well within the default
// limit of 1024 open files, and 64 addresses are needed to hold them all.
inline constexpr int kMaxConnections = 512;
inline constexpr int kMaxConnectionsPerAddress = 8;
// From TCP accept (or the first byte of a later request) to a complete request head, TLS included.
// A LAN peer needs well under a second; short, so that idle sockets cannot hold the cap for long.
inline constexpr std::chrono::milliseconds kHeadTimeout = 10s;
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
// A batch of small files of a tree in one upload: each file small enough to write and hash on the event loop
// in well under a millisecond, and the whole small enough that one broken batch costs little to send again.
inline constexpr int kMaxBatchFiles = 1024;
inline constexpr qint64 kMaxBatchFileBytes = 1024 * 1024;
inline constexpr qint64 kMaxBatchBytes = 16 * 1024 * 1024;

// Levels of a received tree held open at once: enough for the files of a folder to arrive without walking
// the tree again, few enough that a wide tree never runs out of descriptors.
inline constexpr int kMaxOpenTreeFolders = 32;

} // namespace lumadrop::ServerLimits
