// A transfer journal as a killed receiver left it in the save folder.
#include "FuzzCheck.h"

#include "receive/TransferJournal.h"

using namespace lumadrop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (qint64(size) > TransferJournal::kMaxJournalBytes)
        return 0; // undo never reads more
    const QByteArray content = fuzz::bytesOf(data, size);
    const QList<TransferJournal::Record> records = TransferJournal::decode(content);
    fuzz::check(TransferJournal::decode(content) == records, "decoding is deterministic");
    QByteArray written;
    for (const TransferJournal::Record& record : records)
        written += TransferJournal::encode(record);
    fuzz::check(TransferJournal::decode(written) == records, "records survive encode and decode");
    return 0;
}
