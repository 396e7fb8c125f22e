/*
 * Returns the full join when it fits; otherwise it grows a run of whole names, leaving room for
 * the ellipsis.
 */
#include "store/PersonNames.h"

using namespace Qt::StringLiterals;

QString JoinPersonNames(const QStringList& names, int limit)
{
    const QString separator = u"; "_s;
    const QString joined = names.join(separator);
    if (joined.size() <= limit)
        return joined;
    const QString ellipsis = u"…"_s;
    QString kept;
    for (const QString& name : names) {
        const QString next = kept.isEmpty() ? name : kept + separator + name;
        if (next.size() + ellipsis.size() > limit)
            break;
        kept = next;
    }
    // Reached only when names is non-empty, since an empty list joins to "".
    if (kept.isEmpty())
        kept = names.first().left(limit - ellipsis.size());
    return kept + ellipsis;
}
