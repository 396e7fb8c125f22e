// The payload codec against the bare zlib + base64 it is built on, for a message (1 KB), a
// large message (64 KB) and a sync document (1 MB). The difference is the RC4 pass and the
// line-breaking, skipping base64.
#include "base/Gbk.h"
#include "base/Settings.h"
#include "protocol/Codec.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

using namespace Qt::StringLiterals;

// Text shaped like a sync document: rows of attributes with Chinese names, as GBK bytes.
QByteArray sampleText(qsizetype size)
{
    // Rows are added until the text has at least size characters. It is then GBK-encoded and cut
    // to size bytes, so the sample is exactly 1 KB, 64 KB or 1 MB even though each Chinese
    // character takes more than one byte.
    QString rows;
    // The phone suffix is row * 37 % 10000, zero-padded to four digits, and the cash is row * 13 %
    // 2000. For example, row 3 gives TEL 13800000111 and CASH 39.0000.
    for (int row = 0; rows.size() < size; ++row)
        rows += u"<ROW ID=\"%1\" NAME=\"宾客%1\" TEL=\"1380000%2\" CASH=\"%3.0000\"/>"_s.arg(row)
                    .arg(row * 37 % 10000, 4, 10, QLatin1Char('0'))
                    .arg(row * 13 % 2000);
    return Gbk::encode(rows).left(size);
}

QByteArray zlibBase64(const QByteArray& plain)
{
    // compressBound gives the worst-case compressed size. compress2 then lowers size to the bytes
    // actually written, and the buffer is cut to that.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()),
              Z_DEFAULT_COMPRESSION);
    out.truncate(qsizetype(size));
    return out.toBase64();
}

// The caller passes the original size so the output buffer is sized in advance. uncompress sets
// size to the bytes it wrote.
QByteArray unbase64Inflate(const QByteArray& text, qsizetype plainSize)
{
    const QByteArray compressed = QByteArray::fromBase64(text);
    QByteArray out(plainSize, Qt::Uninitialized);
    uLongf size = uLongf(plainSize);
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
    out.truncate(qsizetype(size));
    return out;
}

void BM_EncodeText(benchmark::State& state)
{
    // range(0) is the Arg registered below, in bytes.
    const QByteArray plain = sampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeText(plain, AppSettings().codecKey));
    // Bytes are counted on the plain text in all four benchmarks, so encode and decode rates
    // compare on the same input size.
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_DecodeText(benchmark::State& state)
{
    const QByteArray plain = sampleText(state.range(0));
    // Encoding happens once outside the loop. Every round decodes the same packed text with the
    // same key.
    const QByteArray packed = EncodeText(plain, AppSettings().codecKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(packed, AppSettings().codecKey, kDocumentDecodeLimit));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_ZlibBase64Encode(benchmark::State& state)
{
    const QByteArray plain = sampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(zlibBase64(plain));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

void BM_ZlibBase64Decode(benchmark::State& state)
{
    const QByteArray plain = sampleText(state.range(0));
    const QByteArray text = zlibBase64(plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(unbase64Inflate(text, plain.size()));
    state.SetBytesProcessed(state.iterations() * plain.size());
}

} // namespace

// Each benchmark runs at 1024, 65,536 and 1,048,576 bytes.
BENCHMARK(BM_EncodeText)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibBase64Encode)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecodeText)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibBase64Decode)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
