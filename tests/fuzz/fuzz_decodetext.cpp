// Feeds arbitrary bytes to DecodeText: it must return or throw CodecError, never crash, hang
// or grow past its limit. An odd first byte selects the sync document's limit.
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool document = (data[0] & 1) != 0;
    const qsizetype limit = document ? kDocumentDecodeLimit : kMessageDecodeLimit;
    const QByteArray packed(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        static const QString key = Settings().codecKey;
        const QByteArray plain = UnpackBody(packed, key, limit);
        if (plain.size() > limit)
            __builtin_trap();
    } catch (const CodecError&) {
    }
    return 0;
}
