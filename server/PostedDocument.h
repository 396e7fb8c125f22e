#pragma once

#include <QByteArray>
#include <QString>

// The sync document as the portal receives it: the posted form carries a <cid> element right
// after the root start tag; the hashed form is the same text without it. The portal stores
// the hashed form, so the digest it reports is what the client computes over its own data.
struct PostedDocument
{
    QString cid;       // the session the document claims to come from
    QByteArray hashed; // the document without its <cid> element
    QString version;   // the root's version attribute
};

// Checks that posted is a well-formed sync document: the prolog and root start tag the writer
// produces, an optional <cid> first, then only <tab> sections with a known name (each at most
// once) holding <row> elements whose children are known column elements of plain base64 text.
// On success fills document; otherwise returns false and says why in error.
bool ParsePostedDocument(const QByteArray& posted, PostedDocument* document, QString* error);
