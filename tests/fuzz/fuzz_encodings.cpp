// The text codecs under the parsers: base64 (signatures, certificates), strict UTF-8, and the
// percent-encoding of file names in upload targets.
#include "FuzzCheck.h"

#include "core/Base64Url.h"
#include "core/CertificateFingerprint.h"
#include "core/UriEncoding.h"
#include "core/Utf8.h"

using namespace lumadrop;

// Puts one input through three decoders in turn; a refusal by one does not keep the next from
// running. What a decoder accepts is encoded again and must come back as the same value, while the
// repeated base64 and PEM calls are compared by success alone. The input borrows the caller's
// bytes, so nothing here may outlive the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);

    const Result<QByteArray> decoded = Base64Url::decode(input);
    fuzz::check(decoded.ok() == Base64Url::decode(input).ok(), "base64 decoding is deterministic");
    if (decoded) {
        for (const auto padding : {Base64Url::Padding::Keep, Base64Url::Padding::Strip}) {
            // Compares decoded bytes rather than text: both spellings, padded and unpadded, must
            // lead back to the same bytes.
            const Result<QByteArray> reread = Base64Url::decode(Base64Url::encode(*decoded, padding));
            fuzz::check(reread.ok() && *reread == *decoded, "bytes survive base64 encode and decode");
        }
    }

    const std::optional<QString> text = Utf8::decodeStrict(input);
    fuzz::check(text.has_value() == Utf8::isValid(input), "decoding agrees with validation");
    if (text) {
        // A text has one UTF-8 form, so here the input itself must come back, byte for byte.
        fuzz::check(text->toUtf8() == input, "valid UTF-8 survives decode and encode");
        const Result<QString> fingerprint = CertificateFingerprint::fromPem(*text);
        fuzz::check(fingerprint.ok() == CertificateFingerprint::fromPem(*text).ok(), "PEM reading is deterministic");
        if (fingerprint)
            fuzz::check(fingerprint->size() == CertificateFingerprint::kTextLength, "a fingerprint has its length");
    }

    const std::optional<QString> component = UriEncoding::decodeComponentStrict(input);
    fuzz::check(component == UriEncoding::decodeComponentStrict(input), "percent decoding is deterministic");
    if (component)
        fuzz::check(UriEncoding::decodeComponentStrict(UriEncoding::encodeComponent(*component)) == component,
                    "a component survives encode and decode");
    return 0;
}
