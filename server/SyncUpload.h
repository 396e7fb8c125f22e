#pragma once

#include "HttpListener.h"
#include "Portal.h"
#include "protocol/PackedStream.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

// The plain text all sync posts being decoded at once may hold together. A decode takes its
// room in steps as the text grows and gives it back when it ends.
class DecodeBudget
{
public:
    explicit DecodeBudget(qsizetype total) : m_free(total) {}

    // Up to wanted bytes (all or nothing); false when the budget cannot give them now.
    bool take(qsizetype wanted);
    void give(qsizetype bytes);

private:
    std::mutex m_mutex;
    qsizetype m_free;
};

// One sync post, decoded while its body arrives. The head of the plain text names the session
// (its <cid> follows the root start tag); a post of an unknown session is refused as soon as
// that head is decoded, before the rest of the body is read. A known member's document then
// decodes up to the per-account limit, its memory taken from the shared budget.
class SyncUpload : public http::Upload
{
public:
    SyncUpload(PortalContext context, QString source);
    ~SyncUpload() override;
    SyncUpload(const SyncUpload&) = delete;
    SyncUpload& operator=(const SyncUpload&) = delete;

    bool feed(const char* data, size_t length) override;
    void finish(http::Response& response) override;

private:
    bool refuse(int status, const QString& text, const QString& logged);
    bool readHead();
    bool grow();
    void store();
    // Whether the document may be stored: room on the disk, and the address's and account's
    // budgets of bytes per hour; false once refused.
    bool admitBytes(qsizetype bytes);

    PortalContext m_context;
    QString m_source; // the posting address
    DecodeBudget& m_budget;
    PackedBodyDecoder m_decoder;
    qsizetype m_taken = 0;            // room taken from the budget
    std::optional<QString> m_account; // known once the head named a live session
    QString m_cid;
    bool m_finished = false;                         // the whole body is decoded
    std::optional<std::pair<int, QString>> m_answer; // status and text, once known
};
