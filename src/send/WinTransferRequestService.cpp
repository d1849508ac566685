/*
 * Asks one device whether it takes a set of files and reports how that ended. Files are first
 * hashed into a manifest on worker threads; sendRequest then signs and posts the request, and the
 * device is polled by the identifier it answered with until it decides, the deadline passes or the
 * call is cancelled. A long folder tree is split into pages, the first inside the request and the
 * others posted when the device asks for them. Network callbacks check that their call is still
 * current, and a running request ends in _finish, which frees the service for the next one.
 */
#include "send/WinTransferRequestService.h"

#include "core/Clock.h"
#include "core/Json.h"
#include "core/UriEncoding.h"
#include "identity/PeerFeatures.h"
#include "identity/TlsCertService.h"
#include "net/PinnedHttpsClient.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/TransferLimits.h"
#include "send/PeerAnswerReader.h"
#include "send/PeerCancelNotifier.h"
#include "send/SendLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QtConcurrent>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <thread>
#include <vector>

namespace lumadrop {

namespace {

const QString kNoFingerprint = QStringLiteral("TLS fingerprint not yet received for this device. Wait a "
                                              "moment for discovery to complete and try again.");
const QString kNoIdentity =
    QStringLiteral("This device security identity is unavailable. Restart Lumadrop and try again.");
const QString kInvalidResponse = QStringLiteral("Invalid response from device.");
const QString kMissingTransferId = QStringLiteral("Device response missing transferId.");
const QString kSessionExpired = QStringLiteral("Transfer session expired on device.");
const QString kBusy = QStringLiteral("Another transfer request is already in progress.");

// The receiver issues lower-case version 4 UUIDs; anything else is not an identifier to put in a path.
bool isTransferId(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return shape.match(text).hasMatch();
}

// Valid JSON that is not an object gives none too, so callers can look up members without checking
// the type.
std::optional<Json> parseObject(const QByteArray& body) {
    Result<Json> parsed = JsonParser::parse(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return std::move(parsed).value();
}

using Manifest = Result<QList<TransferFileInfo>>;

// These exact bytes are both hashed by planTree and sent by _postPage. Building the page a second
// time in another form would break the match with the signed digest.
QByteArray pageBody(const Json& files, const Json& folders) {
    Json page = Json::object();
    page["files"] = files;
    page["folders"] = folders;
    return QByteArray::fromStdString(JsonParser::dump(page));
}

} // namespace

// Fills pages in the given order. With a budget of 100 and entries of 40, two entries make 80 and
// the third would make 120, so the page is closed and the third opens the next one. Page limits
// depend on the serialized size, not on the number of entries.
WinTransferRequestService::TreePlan WinTransferRequestService::planTree(const QList<TransferFileInfo>& files,
                                                                        const QStringList& folders) {
    // Files first, so that the request's own page names one; then folders. Each page stays well inside
    // one request body, the request's own leaving room for the proof and the other members.
    TreePlan plan;
    Json pageFiles = Json::array();
    Json pageFolders = Json::array();
    qint64 used = 0;
    bool first = true;
    // The first page stays JSON because requestBody puts its lists into the request; later ones
    // become finished bodies at once.
    const auto close = [&] {
        if (first) {
            plan.firstFiles = pageFiles;
            plan.firstFolders = pageFolders;
            first = false;
        } else {
            plan.laterPages.append(pageBody(pageFiles, pageFolders));
        }
        pageFiles = Json::array();
        pageFolders = Json::array();
        used = 0;
    };
    // Reads first at each call, so the limit changes as soon as the first page is closed.
    const auto budget = [&first] { return first ? SendLimits::kFirstPageBytes : SendLimits::kPageBytes; };
    for (const TransferFileInfo& file : files) {
        Json entry = file.toJson();
        // One byte more for the comma between entries.
        const qint64 size = qint64(JsonParser::dump(entry).size()) + 1;
        // An entry that is larger than the budget by itself goes on the page being started, rather
        // than leaving an empty page before it.
        if (used + size > budget() && !pageFiles.empty())
            close();
        pageFiles.push_back(std::move(entry));
        used += size;
        plan.bytes += file.size;
    }
    for (const QString& folder : folders) {
        // Two quotes and a comma come on top of the name.
        const qint64 size = folder.toUtf8().size() + 3;
        if (used + size > budget())
            close();
        pageFolders.push_back(folder.toStdString());
        used += size;
    }
    // Closes the page still being filled. Without any files or folders, this is also what makes
    // the first page.
    close();
    plan.files = files.size();
    plan.folders = folders.size();
    // One digest over the later pages in order. They carry no proof of their own: the digest in
    // the signed request is what ties them to it.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QByteArray& page : std::as_const(plan.laterPages))
        digest.addData(page);
    plan.sha256 = digest.result().toHex();
    return plan;
}

namespace {

// The signed body of a transfer request; fails only when the local identity cannot sign. With a tree, the
// request carries folders (and, for a long tree, what its later pages hold): every member is signed.
Result<QByteArray> requestBody(const QList<TransferFileInfo>& files, const QString& senderName, int senderColor,
                               const QString& receiverFingerprint, const TlsCertService& identity, const Clock& clock,
                               const WinTransferRequestService::TreePlan* tree = nullptr) {
    Json request = Json::object();
    request["senderName"] = senderName.toStdString();
    request["senderColor"] = senderColor;
    if (tree) {
        request["files"] = tree->firstFiles;
        request["features"] = Json::array({PeerFeatures::kFolders});
        request["folders"] = tree->firstFolders;
        if (!tree->laterPages.isEmpty()) {
            // Counts the page inside the request as well, so two later pages give 3. A tree that
            // fits into the first page leaves out these three members.
            request["pages"] = tree->laterPages.size() + 1;
            request["total"] = Json{{"files", tree->files}, {"folders", tree->folders}, {"bytes", tree->bytes}};
            request["pagesSha256"] = tree->sha256.toStdString();
        }
    } else {
        Json manifest = Json::array();
        for (const TransferFileInfo& file : files)
            manifest.push_back(file.flat().toJson());
        request["files"] = std::move(manifest);
    }
    // The proof covers the request as it stands here, so a member that is to be signed must be set
    // above this line. Only the proof itself is added afterwards.
    Result<Json> proof = LocalTransferAuth::createProof(receiverFingerprint, request, identity.certificatePem(),
                                                        identity.privateKeyPem(), clock);
    if (!proof)
        return proof.error();
    request["auth"] = std::move(proof).value();
    return QByteArray::fromStdString(JsonParser::dump(request));
}

// Runs on a worker thread: nothing here touches the event loop's objects.
Manifest hashFiles(const QList<PickedFile>& files) {
    // Entries come out in the order of files. The first failure ends the run and no partial
    // manifest is returned.
    QList<TransferFileInfo> entries;
    entries.reserve(files.size());
    // The block and the digest context serve all files of this call; EVP_DigestInit_ex starts the
    // context afresh for each one.
    std::vector<char> block(static_cast<std::size_t>(SendLimits::kHashBlockBytes));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return Manifest::failure("hash_unavailable", QStringLiteral("SHA-256 is unavailable"));

    for (const PickedFile& file : files) {
        if (file.path.isEmpty())
            return Manifest::failure("file_path_unavailable", QStringLiteral("File path unavailable: ") + file.name);
        const auto changed = [&file] {
            return Manifest::failure("file_changed", QStringLiteral("File changed after selection: ") + file.path);
        };
        // A missing file or a different size is noticed before any byte is read.
        const QFileInfo info(file.path);
        if (!info.exists() || !info.isFile() || info.size() != file.size)
            return changed();
        QFile input(file.path);
        if (!input.open(QIODevice::ReadOnly))
            return Manifest::failure("file_unreadable", QStringLiteral("Could not read file: ") + file.path);
        if (EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
            return Manifest::failure("hash_unavailable", QStringLiteral("SHA-256 is unavailable"));
        qint64 total = 0;
        for (;;) {
            const qint64 got = input.read(block.data(), qint64(block.size()));
            // A negative count is a read error and zero is the end of the file. Taken together, an
            // unreadable file would be reported as a changed one.
            if (got < 0)
                return Manifest::failure("file_unreadable", QStringLiteral("Could not read file: ") + file.path);
            if (got == 0)
                break;
            total += got;
            EVP_DigestUpdate(context.get(), block.data(), std::size_t(got));
        }
        // A file that grew or shrank while it was read is not the file that was picked.
        if (total != file.size)
            return changed();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        EVP_DigestFinal_ex(context.get(), digest, &digestLength);
        TransferFileInfo entry{
            file.name,
            file.size,
            WinTransferRequestService::mimeTypeFor(file.name),
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(digestLength)).toHex()),
            std::nullopt,
            std::nullopt,
            false};
        if (!file.treePath.isEmpty()) {
            // A peer with folders knows the file by its place in the tree; name stays the one a peer without
            // folders is told.
            entry.path = file.treePath;
            entry.modifiedMs = file.modifiedMs;
            entry.executable = file.executable;
        }
        entries.append(entry);
    }
    return entries;
}

// Many files are hashed on as many cores as there are (up to four), each taking a run of them; one file, or a
// few small ones, on this thread alone.
Manifest hashInParallel(const QList<PickedFile>& files) {
    qint64 bytes = 0;
    for (const PickedFile& file : files)
        bytes += file.size;
    // hardware_concurrency may return 0 when the number of cores is unknown; that counts as one.
    const int threads =
        std::clamp(std::thread::hardware_concurrency() > 0 ? int(std::thread::hardware_concurrency()) : 1, 1,
                   SendLimits::kMaxHashThreads);
    // A single file is not split however large it is, because its digest needs the bytes in order.
    if (threads < 2 || files.size() < 2 || bytes < SendLimits::kParallelHashBytes)
        return hashFiles(files);
    // Runs of about equal bytes, in order.
    QList<QList<PickedFile>> runs(threads);
    qint64 done = 0;
    for (const PickedFile& file : files) {
        // The bytes before a file choose its run. With 4 threads and four files of 25 bytes, done
        // is 0, 25, 50 and 75, which gives runs 0 to 3. An empty file at the end finds done equal
        // to bytes, which would be run 4, so the result is capped. The inner maximum keeps the
        // division from meeting zero.
        runs[std::min<qint64>(threads - 1, done * threads / std::max<qint64>(bytes, 1))].append(file);
        done += file.size;
    }
    // Sized before any thread starts and not resized after. Each thread writes only its own slot,
    // so no lock is needed.
    std::vector<Manifest> results(std::size_t(threads), Manifest{QList<TransferFileInfo>{}});
    std::vector<std::thread> helpers;
    // Starts at 1, as run 0 is left to the calling thread.
    for (int t = 1; t < threads; ++t) {
        helpers.emplace_back([&results, &runs, t] {
            results[std::size_t(t)] = hashFiles(runs[t]);
            OPENSSL_thread_stop();
        });
    }
    results[0] = hashFiles(runs[0]);
    // The helpers use local variables of this function, so they must be joined before it returns,
    // even when run 0 has failed.
    for (std::thread& helper : helpers)
        helper.join();
    QList<TransferFileInfo> entries;
    entries.reserve(files.size());
    // Putting the runs together by index restores the order of files. If several runs failed, the
    // earliest one is reported, whichever thread ended first.
    for (Manifest& result : results) {
        if (!result)
            return result;
        entries.append(std::move(result).value());
    }
    return entries;
}

} // namespace

WinTransferRequestService::WinTransferRequestService(const TlsCertService& identity, Clock& clock,
                                                     PeerCancelNotifier& cancels, QObject* parent)
    : QObject(parent)
    , _identity(identity)
    , _clock(clock)
    , _peer(identity, clock, cancels)
    , _pollTimer(clock.createTimer()) {
    // Each wait is started anew after an answer, so a slow device does not collect polls on top of
    // an open one.
    _pollTimer->setSingleShot(true);
    connect(_pollTimer.get(), &Timer::timeout, this, [this] { _poll(); });
}

WinTransferRequestService::~WinTransferRequestService() = default;

std::unique_ptr<WinTransferRequestService>
WinTransferRequestService::createSession(const TlsCertService& identity, Clock& clock, PeerCancelNotifier& cancels) {
    return std::make_unique<WinTransferRequestService>(identity, clock, cancels);
}

QString WinTransferRequestService::mimeTypeFor(const QString& fileName) {
    static const QHash<QString, QString> types{
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"bmp", "image/bmp"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"avi", "video/x-msvideo"},
        {"mkv", "video/x-matroska"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"flac", "audio/flac"},
        {"aac", "audio/aac"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"txt", "text/plain"},
        {"zip", "application/zip"},
    };
    // Only what follows the last dot counts, without regard to case: "Photo.JPG" gives "jpg" and
    // so image/jpeg. No dot, a dot at the end or an unknown extension gives the general binary
    // type.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

void WinTransferRequestService::buildFilesMetadata(const QList<PickedFile>& files, QObject* context,
                                                   MetadataDone done) {
    using Outcome = std::shared_ptr<Manifest>;
    // The watcher and the connection both depend on context. If context is destroyed first, done
    // does not run, while the worker still hashes its own copy of the list to the end.
    auto* watcher = new QFutureWatcher<Outcome>(context);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, context, [watcher, done = std::move(done)] {
        const Outcome outcome = watcher->result();
        // Deleted later because this runs inside the watcher's own signal.
        watcher->deleteLater();
        done(*outcome);
    });
    // The future is set after the connection is made, so that a task that ends quickly is not
    // missed.
    watcher->setFuture(QtConcurrent::run([files] {
        // Behind a shared pointer the watcher's result is a copied pointer, not a copied manifest.
        auto outcome = std::make_shared<Manifest>(hashInParallel(files));
        // Pool threads outlive the task: give OpenSSL's per-thread state back now.
        OPENSSL_thread_stop();
        return outcome;
    }));
}

// WinSendBatchNotifier::classifySendError recognises failures by the client's English texts, so a
// new wording here has to be matched there.
QString WinTransferRequestService::friendlyError(PeerErrorKind kind) {
    switch (kind) {
    case PeerErrorKind::Refused:
        return QStringLiteral("Could not connect. Is Lumadrop open on the other device?");
    case PeerErrorKind::TimedOut:
        return QStringLiteral("Connection timed out. Check that both devices are on the same Wi-Fi.");
    case PeerErrorKind::Secure:
        return QStringLiteral("Secure connection failed. Rediscover the device and try again.");
    case PeerErrorKind::Unreachable:
        return QStringLiteral("Network error. Check Wi-Fi connection.");
    case PeerErrorKind::Other:
        break;
    }
    return QStringLiteral("Connection error. Check that both devices are on the same network.");
}

// Unreachable and Other have texts of their own in friendlyError but share one failure kind.
WinSendFailure WinTransferRequestService::failureOf(PeerErrorKind kind) {
    switch (kind) {
    case PeerErrorKind::Refused:
        return WinSendFailure::NotReachable;
    case PeerErrorKind::TimedOut:
        return WinSendFailure::TimedOut;
    case PeerErrorKind::Secure:
        return WinSendFailure::SecureFailed;
    case PeerErrorKind::Unreachable:
    case PeerErrorKind::Other:
        break;
    }
    return WinSendFailure::Network;
}

// A rehearsal of sendRequest: the same body is built and measured, but nothing is read from the
// files, so it can run before any hashing.
std::optional<WinSendRefusal> WinTransferRequestService::checkLimits(const QList<PickedFile>& files,
                                                                     const QString& senderName, int senderColor,
                                                                     const TlsCertService& identity, const Clock& clock,
                                                                     const std::optional<QStringList>& folders) {
    // Every digest has the same length, and the proof's size does not depend on what it signs.
    const QString digest(64, QLatin1Char('0'));
    QList<TransferFileInfo> manifest;
    manifest.reserve(files.size());
    for (const PickedFile& file : files)
        manifest.append(
            TransferFileInfo{file.name, file.size, mimeTypeFor(file.name), digest, std::nullopt, std::nullopt, false});
    // With folders, a long tree goes in pages to a peer that takes folders; the request for one that does not
    // is judged on its own when that peer is asked (flatLimits).
    if (folders && !folders->isEmpty()) {
        // The counts are compared first, so a basket far over the limit is not turned into pages
        // just to be refused.
        if (files.size() > TransferLimits::kMaxTreeFiles || folders->size() > TransferLimits::kMaxTreeFolders)
            return WinSendRefusal::tooManyFiles;
        // Files picked on their own have no tree path and stay as they are. The tree members
        // lengthen an entry, so they must be in place before planTree measures it.
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (files[i].treePath.isEmpty())
                continue;
            manifest[i].path = files[i].treePath;
            manifest[i].modifiedMs = files[i].modifiedMs;
            manifest[i].executable = files[i].executable;
        }
        const TreePlan plan = planTree(manifest, *folders);
        const Result<QByteArray> treeBody =
            requestBody(manifest, senderName, senderColor, QString(95, QLatin1Char('0')), identity, clock, &plan);
        // Only the request with its first page is measured, as planTree has already cut the later
        // pages to size. A body that could not be signed is no refusal: sendRequest reports the
        // missing identity itself.
        if (treeBody && treeBody->size() > TransferLimits::kMaxRequestBodyBytes)
            return WinSendRefusal::requestTooLarge;
        return std::nullopt;
    }
    return flatLimits(manifest, senderName, senderColor, identity, clock);
}

std::optional<WinSendRefusal> WinTransferRequestService::flatLimits(const QList<TransferFileInfo>& manifest,
                                                                    const QString& senderName, int senderColor,
                                                                    const TlsCertService& identity,
                                                                    const Clock& clock) {
    // A list that is too long is refused before the work of building and signing its body.
    if (manifest.size() > TransferLimits::kMaxFilesPerManifest)
        return WinSendRefusal::tooManyFiles;
    const Result<QByteArray> body =
        requestBody(manifest, senderName, senderColor, QString(95, QLatin1Char('0')), identity, clock);
    if (body && body->size() > TransferLimits::kMaxRequestBodyBytes)
        return WinSendRefusal::requestTooLarge;
    return std::nullopt;
}

void WinTransferRequestService::sendRequest(const LocalDevice& device, const QList<TransferFileInfo>& files,
                                            const QString& senderName, int senderColor, Done done,
                                            const std::optional<QStringList>& folders) {
    // The running request keeps its state, above all its _done. The refusal is queued, so done
    // does not run before sendRequest has returned, just as in _finish.
    if (_busy) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                done(WinTransferRequestResult{WinTransferOutcome::error, std::nullopt, kBusy, WinSendFailure::Other});
            },
            Qt::QueuedConnection);
        return;
    }
    _busy = true;
    // Callbacks carry the number of the call they were made for, so an answer to an earlier call
    // can be told from one to this call.
    ++_call;
    // cancel() sets the flag even when nothing is running; it must not carry over into this
    // request.
    _cancelled = false;
    _done = std::move(done);
    _peer.open(device, std::nullopt, SendLimits::kRequestConnectTimeout);
    // This check stands before the fingerprint is dereferenced below. A device without a client is
    // reported as still connecting.
    if (!_peer.client())
        return _finishError(WinSendFailure::StillConnecting, kNoFingerprint);
    if (_identity.certificatePem().isEmpty() || _identity.privateKeyPem().isEmpty())
        return _finishError(WinSendFailure::SecureFailed, kNoIdentity);
    // Kept beyond this function because _askFlat builds the request a second time from them, and
    // _readPresent checks indexes against the number of files.
    _files = files;
    _senderName = senderName;
    _senderColor = senderColor;
    _receiverFingerprint = *device.fingerprint;
    _tree.reset();
    // An empty folder list still makes a request with folders; only a missing one asks without
    // them.
    if (folders)
        _tree = planTree(files, *folders);
    _postingPages = false;
    _present.clear();
    const Result<QByteArray> body =
        requestBody(files, senderName, senderColor, _receiverFingerprint, _identity, _clock, _tree ? &*_tree : nullptr);
    if (!body)
        return _finishError(WinSendFailure::SecureFailed, kNoIdentity);
    _postRequest(*body);
}

void WinTransferRequestService::_askFlat() {
    // Without _tree the rest of the call follows the flat rules: a 400 is a plain error, the
    // answer need not name folders, and the result does not claim a tree. This also means that the
    // device is asked again at most once.
    _tree.reset();
    const Result<QByteArray> body =
        requestBody(_files, _senderName, _senderColor, _receiverFingerprint, _identity, _clock);
    if (!body)
        return _finishError(WinSendFailure::SecureFailed, kNoIdentity);
    _postRequest(*body);
}

void WinTransferRequestService::_fallBackToFlat() {
    // A peer that announced folders but did not name them back in its answer: the request it holds is
    // withdrawn, and it is asked again without folders, as any peer without them would be.
    _postCancel([this] {
        // The user may have cancelled while the withdrawal was under way; the device must not be
        // asked again then.
        if (_cancelled)
            return _finish(WinTransferOutcome::cancelled);
        // The identifier belongs to the withdrawn request. Left in place, it could end up in the
        // result or in a later cancellation.
        _peer.setTransferId(std::nullopt);
        _askFlat();
    });
}

// The answer is not looked at: then runs for any outcome, so a device that rejects the
// cancellation does not hold up the ending. Callers must make sure that there is a client and an
// identifier, as both are dereferenced.
void WinTransferRequestService::_postCancel(std::function<void()> then) {
    PinnedHttpsClient* client = _peer.client();
    client->setResponseTimeout(SendLimits::kCancelResponseTimeout);
    QNetworkReply* reply = client->post(_peer.url(QStringLiteral("/transfer/cancel/") + *_peer.transferId()),
                                        QByteArray(), PeerCancelNotifier::kNoBodyType);
    PeerAnswerReader::read(reply, _clock, SendLimits::kMaxAnswerBytes, SendLimits::kCancelResponseTimeout, this,
                           [this, call = _call, then = std::move(then)](const PeerAnswer&) {
                               if (_isCurrent(call))
                                   then();
                           });
}

void WinTransferRequestService::_postRequest(const QByteArray& body) {
    PinnedHttpsClient* client = _peer.client();
    // The client is shared by all steps of a call, so each step sets its own time limit before it
    // sends.
    client->setResponseTimeout(SendLimits::kRequestResponseTimeout);
    // The request's connection is not kept: the polls that follow start on a fresh one.
    QNetworkReply* reply = client->post(_peer.url(QStringLiteral("/transfer/request")), body,
                                        QByteArrayLiteral("application/json"), PinnedHttpsClient::Connection::Close);
    PeerAnswerReader::read(reply, _clock, SendLimits::kMaxAnswerBytes, SendLimits::kRequestResponseTimeout, this,
                           [this, call = _call](const PeerAnswer& answer) {
                               if (_isCurrent(call))
                                   _onRequestAnswer(answer);
                           });
}

void WinTransferRequestService::_onRequestAnswer(const PeerAnswer& answer) {
    if (!answer.answered()) {
        // Cancelling aborts the request, which arrives here as a missing answer. The flag tells
        // that from a real network failure.
        if (_cancelled)
            return _finish(WinTransferOutcome::cancelled);
        // An oversized answer did come from the device, so it is reported as invalid and not as a
        // connection problem.
        if (answer.tooLarge)
            return _finishError(WinSendFailure::Other, kInvalidResponse);
        return _finishError(failureOf(answer.errorKind()), friendlyError(answer.errorKind()));
    }
    if (answer.status == 400 && _tree && !_cancelled) {
        // A peer that announced folders but read the request by the base rules refuses what only folders
        // allow (the same name in two folders): it is asked again without them.
        return _askFlat();
    }
    if (answer.status != 200)
        return _finishError(WinSendFailure::Other, QStringLiteral("Device returned error (%1).").arg(answer.status));
    const std::optional<Json> object = parseObject(answer.body);
    if (!object)
        return _finishError(WinSendFailure::Other, kInvalidResponse);
    const auto member = object->find("transferId");
    // An absent, null or empty identifier is reported as missing. One of the wrong type or shape,
    // such as 5 or "abc", is an invalid answer.
    if (member == object->end() || member->is_null() || (member->is_string() && member->get<std::string>().empty()))
        return _finishError(WinSendFailure::Other, kMissingTransferId);
    if (!member->is_string() || !isTransferId(QString::fromStdString(member->get<std::string>())))
        return _finishError(WinSendFailure::Other, kInvalidResponse);
    // Stored only after its shape was checked, because the identifier becomes part of the paths
    // requested later.
    _peer.setTransferId(QString::fromStdString(member->get<std::string>()));
    if (_tree && !_cancelled) {
        // No list, or a member of another type, counts as not naming folders. Entries that are not
        // text are passed over.
        const auto features = object->find("features");
        bool named = false;
        if (features != object->end() && features->is_array()) {
            for (const Json& feature : *features)
                named =
                    named || (feature.is_string() && feature.get_ref<const std::string&>() == PeerFeatures::kFolders);
        }
        if (!named)
            return _fallBackToFlat();
    }
    if (_cancelled) {
        // Cancelled while the answer was on its way: the receiver holds a request that nobody will poll.
        _peer.cancel();
        return _finish(WinTransferOutcome::cancelled);
    }
    // Time starts when the device has taken the request, so connecting and a second, flat request
    // do not shorten it. The clock is monotonic: setting the system time has no effect on it.
    _deadlineMs = _clock.monotonicNowMs() + SendLimits::kDecisionDeadline.count();
    _poll();
}

void WinTransferRequestService::_poll() {
    // A poll that arrives after the request has ended does nothing.
    if (!_busy)
        return;
    // Checked before the deadline, so a cancellation at the last moment is not reported as a
    // timeout.
    if (_cancelled || !_peer.client())
        return _cancelAndFinish(WinTransferOutcome::cancelled);
    if (_clock.monotonicNowMs() >= _deadlineMs)
        return _cancelAndFinish(WinTransferOutcome::timedOut);
    PinnedHttpsClient* client = _peer.client();
    client->setResponseTimeout(SendLimits::kPollResponseTimeout);
    QNetworkReply* reply = client->get(_peer.url(QStringLiteral("/transfer/result/") + *_peer.transferId()));
    // With a tree the answer may list the entries already present, so it may be longer.
    PeerAnswerReader::read(reply, _clock, _tree ? SendLimits::kMaxTreeAnswerBytes : SendLimits::kMaxAnswerBytes,
                           SendLimits::kPollResponseTimeout, this, [this, call = _call](const PeerAnswer& answer) {
                               if (_isCurrent(call))
                                   _onPollAnswer(answer);
                           });
}

void WinTransferRequestService::_onPollAnswer(const PeerAnswer& answer) {
    if (_cancelled || !_peer.client())
        return _cancelAndFinish(WinTransferOutcome::cancelled);
    // The device no longer knows the identifier, so asking again could not bring a decision. Other
    // statuses are left to the next poll.
    if (answer.answered() && answer.status == 404)
        return _finishError(WinSendFailure::NoResponse, kSessionExpired);
    if (answer.answered() && answer.status == 200) {
        if (const std::optional<Json> object = parseObject(answer.body)) {
            const auto status = object->find("status");
            // A missing status or one that is not text reads as undecided, and polling goes on
            // until the deadline.
            const std::string decision =
                status != object->end() && status->is_string() ? status->get<std::string>() : "";
            if (decision == "accepted") {
                // Must come before _finish, which copies _present into the result.
                if (_tree)
                    _readPresent(*object);
                return _finish(WinTransferOutcome::accepted);
            }
            // Accepted, and the receiver wants the rest of a long manifest, or is still making the tree and
            // looking for what it already has.
            if (const auto checking = object->find("checking");
                _tree && checking != object->end() && checking->is_boolean() && checking->get<bool>()) {
                // The deadline only moves later. With 50 s on the clock and a grace of, say, 30 s,
                // a deadline of 60 s becomes 80 s, while one of 90 s stays. A device that keeps
                // reporting its work is thus not cut off by the time allowed for the decision.
                _deadlineMs = std::max(_deadlineMs, _clock.monotonicNowMs() + SendLimits::kCheckingGrace.count());
                const auto page = object->find("page");
                if (page != object->end() && page->is_number_unsigned() && !_postingPages) {
                    const std::uint64_t wanted = page->get<std::uint64_t>();
                    // The first page went with the request, so later pages are numbered from 1.
                    // With two of them, 1 and 2 are posted, and for any other number the service
                    // simply polls again.
                    if (wanted >= 1 && wanted <= std::uint64_t(_tree->laterPages.size()))
                        return _postPage(int(wanted));
                }
            }
            if (decision == "declined")
                return _finish(WinTransferOutcome::declined);
        }
    }
    // Undecided, or a poll that failed: ask again.
    _schedulePoll();
}

void WinTransferRequestService::_postPage(int page) {
    // Pages go one after the other; the receiver checks each against those before it.
    _postingPages = true;
    PinnedHttpsClient* client = _peer.client();
    client->setResponseTimeout(SendLimits::kPageResponseTimeout);
    QNetworkReply* reply =
        client->post(_peer.url(QStringLiteral("/transfer/manifest/%1/%2").arg(*_peer.transferId()).arg(page)),
                     _tree->laterPages[page - 1], QByteArrayLiteral("application/json"));
    PeerAnswerReader::read(
        reply, _clock, SendLimits::kMaxAnswerBytes, SendLimits::kPageResponseTimeout, this,
        [this, call = _call, page](const PeerAnswer& answer) {
            if (!_isCurrent(call))
                return;
            if (_cancelled || !_peer.client())
                return _cancelAndFinish(WinTransferOutcome::cancelled);
            // Unlike a failed poll, a failed page is not tried again: the request ends with an
            // error.
            if (!answer.answered())
                return _finishError(failureOf(answer.errorKind()), friendlyError(answer.errorKind()));
            if (answer.status != 200) {
                return _finishError(WinSendFailure::Other,
                                    QStringLiteral("Device returned error (%1).").arg(answer.status));
            }
            // The remaining pages follow without a poll in between. If the device asks for page 2
            // of three later ones, 2 and 3 are posted and then polling resumes.
            if (page < _tree->laterPages.size())
                return _postPage(page + 1);
            _postingPages = false;
            // The deadline is not looked at while pages are posted and may have passed by now.
            // Without the extension the poll below could time out at once.
            _deadlineMs = std::max(_deadlineMs, _clock.monotonicNowMs() + SendLimits::kCheckingGrace.count());
            _poll();
        });
}

void WinTransferRequestService::_readPresent(const Json& answer) {
    const auto present = answer.find("present");
    if (present == answer.end() || !present->is_array())
        return;
    // With 3 files, 0 to 2 are kept, while 3, -1 and "1" are skipped. The comparison is made in 64
    // bits before narrowing, so a huge number cannot wrap round to a valid index.
    for (const Json& index : *present) {
        // Only entries of this manifest; anything else is not the receiver's to name.
        if (index.is_number_unsigned() && index.get<std::uint64_t>() < std::uint64_t(_files.size()))
            _present.append(int(index.get<std::uint64_t>()));
    }
}

void WinTransferRequestService::_schedulePoll() { _pollTimer->start(SendLimits::kPollInterval); }

void WinTransferRequestService::_cancelAndFinish(WinTransferOutcome outcome) {
    // Before the device has issued an identifier there is nothing to withdraw, and the request
    // ends at once. Otherwise the service stays busy until the cancellation was answered or given
    // up.
    if (!_peer.client() || !_peer.transferId())
        return _finish(outcome);
    _postCancel([this, outcome] { _finish(outcome); });
}

void WinTransferRequestService::_finishError(WinSendFailure kind, const QString& message) {
    _finish(WinTransferOutcome::error, SendError{kind, message});
}

void WinTransferRequestService::_finish(WinTransferOutcome outcome, std::optional<SendError> error) {
    // The identifier is read here because _peer is reset further down.
    WinTransferRequestResult result{outcome, _peer.transferId(), std::nullopt, std::nullopt};
    // False after a fall-back to the flat request, even if the device accepted, as _askFlat has
    // dropped the tree.
    result.tree = _tree.has_value() && outcome == WinTransferOutcome::accepted;
    if (result.tree)
        result.present = _present;
    if (error) {
        result.message = error->message;
        result.failure = error->kind;
    }
    // Cleared before done is queued, so done may start the next request on this service. If the
    // service is destroyed before the queued call is delivered, done does not run.
    _busy = false;
    _pollTimer->stop();
    _peer.reset();
    QMetaObject::invokeMethod(
        this, [done = std::move(_done), result] { done(result); }, Qt::QueuedConnection);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    _done = nullptr;
}

void WinTransferRequestService::cancel() {
    // Set before anything is aborted, so that callbacks set off by the abort already see it.
    _cancelled = true;
    if (!_busy)
        return;
    // Tells the receiver when it had issued an identifier, and aborts the request or poll in flight.
    _peer.cancel();
    // A poll that is only waiting for its turn notices the flag now rather than after the pause.
    if (_pollTimer->isActive()) {
        _pollTimer->stop();
        // Queued, so the withdrawal does not start inside cancel(). The call number keeps this
        // poll from acting on a request that was started in the meantime.
        QMetaObject::invokeMethod(
            this,
            [this, call = _call] {
                if (_isCurrent(call))
                    _poll();
            },
            Qt::QueuedConnection);
    }
}

} // namespace lumadrop
