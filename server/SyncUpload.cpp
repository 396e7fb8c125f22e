/*
 * Receives a streamed sync-document upload and decides on it while it decodes. Bytes go through a
 * PackedBodyDecoder whose output limit starts at kHeadLimit, enough to read the session's cid from
 * the document's head. Once that cid names a live session, here or at another server, the account
 * is known and the limit grows step by step, each step reserved from the context's DecodeBudget
 * and given back in the destructor. The first refusal fills m_answer, after which feed rejects
 * further data. finish completes decoding, parses and checks the document, applies the disk and
 * rate limits, stores it, and writes the answer into the response.
 */
#include "SyncUpload.h"

#include "PostedDocument.h"
#include "ServerLog.h"

#include <QStorageInfo>

namespace {

const QByteArray kSyncProlog = QByteArrayLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>");
// The prolog, the root start tag and a <cid> element fit here with room to spare.
constexpr qsizetype kHeadLimit = 1024;
// The room a decode asks the budget for at first; it doubles as the text grows.
constexpr qsizetype kFirstStep = 256 * 1024;

// Incomplete waits for more text; Malformed answers 400 and WithoutCid 403.
enum class Head
{
    Incomplete,
    Malformed,
    WithoutCid,
    Complete
};

// Reads the cid out of the head of a posted document.
Head readCid(const QByteArray& plain, bool whole, QString* cid)
{
    // Too short to hold the prolog: malformed only when no more text will come.
    if (plain.size() < kSyncProlog.size())
        return whole ? Head::Malformed : Head::Incomplete;
    if (!plain.startsWith(kSyncProlog))
        return Head::Malformed;
    // The first '>' after the prolog ends the root start tag.
    const qsizetype rootEnd = plain.indexOf('>', kSyncProlog.size());
    // Example: with '>' at index 50, "<cid>" occupies 51 to 55, so 56 bytes are needed to test it,
    // and the cid itself starts at 56.
    if (rootEnd < 0 || plain.size() < rootEnd + 6)
        return whole ? Head::WithoutCid : Head::Incomplete;
    if (!plain.sliced(rootEnd + 1).startsWith("<cid>"))
        return Head::WithoutCid;
    // The closing tag is searched for only after the opening one.
    const qsizetype end = plain.indexOf("</cid>", rootEnd + 6);
    if (end < 0)
        return whole ? Head::WithoutCid : Head::Incomplete;
    *cid = QString::fromLatin1(plain.sliced(rootEnd + 6, end - rootEnd - 6));
    return Head::Complete;
}

} // namespace

bool DecodeBudget::take(qsizetype wanted)
{
    std::lock_guard lock(m_mutex);
    // All or nothing: a request larger than what is free reserves nothing.
    if (wanted > m_free)
        return false;
    m_free -= wanted;
    return true;
}

void DecodeBudget::give(qsizetype bytes)
{
    std::lock_guard lock(m_mutex);
    m_free += bytes;
}

SyncUpload::SyncUpload(PortalContext context, QString source)
    : m_context(context), m_source(std::move(source)), m_budget(context.uploads),
      m_decoder(kHeadLimit, context.config.payloadKey())
{
}

SyncUpload::~SyncUpload()
{
    // Gives back exactly what grow reserved, however the upload ended.
    m_budget.give(m_taken);
}

bool SyncUpload::refuse(int status, const QString& text, const QString& logged)
{
    // The kind carries the answer text, so each refusal reason has its own repeat counter per
    // source.
    LogRefusedRepeated(m_source, QStringLiteral("sync posts refused: ") + text, logged);
    m_answer = {status, text};
    return false;
}

bool SyncUpload::feed(const char* data, size_t length)
{
    // Once answered, the rest of the body is neither decoded nor counted.
    if (m_answer)
        return false;
    try {
        auto progress = m_decoder.feed(QByteArrayView(data, qsizetype(length)));
        // While the decoder reports Full, the loop grows the limit and feeds nothing, so it
        // continues from the input it already holds.
        for (;;) {
            // The head is read each round until the account is known; readHead treats text of
            // kHeadLimit bytes or more as whole, so it never waits past the head limit.
            if (!m_account && !readHead())
                return false;
            if (progress != PackedBodyDecoder::Progress::Full)
                return true;
            if (m_account && !grow())
                return false;
            progress = m_decoder.feed({});
        }
    } catch (const std::exception& error) {
        // Any exception the decoder throws answers 400.
        return refuse(400, QStringLiteral("undecodable"),
                      QStringLiteral("sync post that does not decode refused (%1)")
                          .arg(QString::fromUtf8(error.what())));
    }
}

// Decides on the session as soon as the head is there: false once the post is answered.
bool SyncUpload::readHead()
{
    // Whole when decoding has finished or the head limit is reached; the missing parts are then
    // final rather than pending.
    const bool whole = m_finished || m_decoder.plain().size() >= kHeadLimit;
    switch (readCid(m_decoder.plain(), whole, &m_cid)) {
    case Head::Incomplete:
        return true;
    case Head::Malformed:
        return refuse(400, QStringLiteral("malformed document"),
                      QStringLiteral("sync post refused: the document does not start with the "
                                     "sync prolog"));
    case Head::WithoutCid:
        return refuse(403, QStringLiteral("unknown session"),
                      QStringLiteral("sync post without a session refused"));
    case Head::Complete:
        break;
    }
    // touchAnywhere refreshes a session held here and also accepts one another server holds.
    const auto session = m_context.sessions.touchAnywhere(m_cid);
    // A database failure answers 500, kept apart from an unknown session's 403.
    if (session.failed)
        return refuse(500, QStringLiteral("database failure"), QStringLiteral("database failure"));
    if (!session)
        return refuse(403, QStringLiteral("unknown session"),
                      QStringLiteral("sync post with an unknown session refused"));
    // From here on, feed grows the limit instead of reading the head.
    m_account = session->name;
    return true;
}

// Lets the member's text grow by the next step, within their limit and the shared budget.
bool SyncUpload::grow()
{
    const qsizetype limit = m_context.config.maxDocumentBytes;
    const qsizetype current = m_decoder.limit();
    // The text already fills the member's whole limit and still wants more.
    if (current >= limit)
        return refuse(
            413, QStringLiteral("too large"),
            QStringLiteral("sync document of \"%1\" over the size limit refused").arg(*m_account));
    // Example with a 10 MiB limit: from 1024 bytes the step is 256 KiB, giving 263 168; the next
    // step is 263 168, doubling it; near the end the step is cut to what remains.
    const qsizetype step = qMin(qMax(kFirstStep, current), limit - current);
    // The budget caps the text that all concurrent decodes may hold at once; when it is spent, the
    // answer is 503.
    if (!m_budget.take(step))
        return refuse(503, QStringLiteral("busy"),
                      QStringLiteral("sync document of \"%1\" refused: too many being decoded")
                          .arg(*m_account));
    m_taken += step;
    m_decoder.setLimit(current + step);
    return true;
}

void SyncUpload::finish(http::Response& response)
{
    if (!m_answer) {
        try {
            // finish throws on a truncated body, which answers 400 below.
            m_decoder.finish();
            m_finished = true;
            // A document shorter than kHeadLimit had its head undecided during feed; with
            // m_finished set it is decided now.
            if (!m_account)
                readHead();
        } catch (const std::exception& error) {
            refuse(400, QStringLiteral("undecodable"),
                   QStringLiteral("sync post that does not decode refused (%1)")
                       .arg(QString::fromUtf8(error.what())));
        }
    }
    if (!m_answer)
        store();
    // m_answer is set here on every path: store ends each of its branches with a refusal or with
    // success.
    response.status = m_answer->first;
    response.setContent(m_answer->second.toStdString(), "text/plain; charset=utf-8");
}

bool SyncUpload::admitBytes(qsizetype bytes)
{
    // The disk of the data folder (on PostgreSQL, where the server runs) keeps a floor of free
    // space: a full disk would fail every member's writes, the database's among them.
    const QStorageInfo disk(m_context.config.dataDir);
    // Example: 600 MiB free, a 200 MiB document and a 500 MiB floor leave 400 MiB, so it is
    // refused. An invalid storage info skips the check.
    if (disk.isValid() && disk.bytesAvailable() - bytes < m_context.config.minFreeSpace)
        return refuse(507, QStringLiteral("no room on the server"),
                      QStringLiteral("sync document of \"%1\" from %2 refused: %3 MiB left on "
                                     "the disk, below the floor of %4 MiB")
                          .arg(*m_account, m_source)
                          .arg(disk.bytesAvailable() / (1024 * 1024))
                          .arg(m_context.config.minFreeSpace / (1024 * 1024)));
    // Disk, then account, then address: the first limit that fails gives the answer.
    if (!m_context.uploadsByAccount.take(*m_account, double(bytes)))
        return refuse(429, QStringLiteral("too many uploads"),
                      QStringLiteral("sync document of \"%1\" from %2 refused: the account "
                                     "stored too much this hour")
                          .arg(*m_account, m_source));
    if (!m_context.uploadsByAddress.take(m_source, double(bytes)))
        return refuse(429, QStringLiteral("too many uploads"),
                      QStringLiteral("sync document of \"%1\" from %2 refused: the address "
                                     "stored too much this hour")
                          .arg(*m_account, m_source));
    return true;
}

void SyncUpload::store()
{
    if (!m_account) {
        refuse(403, QStringLiteral("unknown session"),
               QStringLiteral("sync post without a session refused"));
        return;
    }
    PostedDocument document;
    QString why;
    if (!ParsePostedDocument(m_decoder.plain(), &document, &why)) {
        refuse(400, QStringLiteral("malformed document"),
               QStringLiteral("sync post refused: %1").arg(why));
        return;
    }
    // The cid read from the head must match the parsed one, so the session checked during feed is
    // the one the document names.
    if (document.cid != m_cid) {
        refuse(400, QStringLiteral("malformed document"),
               QStringLiteral("sync post refused: its session is named twice"));
        return;
    }
    // Sizes are measured on document.hashed, the part that is stored.
    if (!admitBytes(document.hashed.size()))
        return;
    if (!m_context.documents.store(*m_account, document.hashed, &why)) {
        refuse(500, QStringLiteral("not stored"),
               QStringLiteral("sync document of \"%1\" not stored: %2").arg(*m_account, why));
        return;
    }
    LogInfo(QStringLiteral("sync document of \"%1\" stored (%2 bytes)")
                .arg(*m_account)
                .arg(document.hashed.size()));
    m_answer = {200, QStringLiteral("success")};
}
