// Feeds arbitrary text to TXMLClientReceive: it must parse or throw HtepError, and every value
// it then gives must be readable.
#include "protocol/HtepMessage.h"

#include <QLatin1String>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TXMLClientReceive message(text);
        (void)message.GetRes();
        (void)message.GetValue(QLatin1String("USER_0"));
        for (const QString& name : message.ParaNames())
            (void)message.GetValue(name);
    } catch (const HtepError&) {
    }
    return 0;
}
