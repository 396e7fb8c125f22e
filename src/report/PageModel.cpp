/*
 * Reads rendered pages back as ordered texts or by exact text, and reports the paper size from the
 * page layout.
 */
#include "report/PageModel.h"

#include <algorithm>

QStringList ReportPage::texts() const
{
    QList<const PlacedItem*> textItems;
    for (const PlacedItem& item : items) {
        if (item.kind == PlacedItem::Text)
            textItems.append(&item);
    }
    // Tops are compared in whole millimetres so items a little apart in height read as one line.
    const auto line = [](const PlacedItem* item) { return qRound(item->mm.top()); };
    // The sort is stable, so items with the same line and left edge keep their order in items.
    std::stable_sort(textItems.begin(), textItems.end(),
                     [&line](const PlacedItem* a, const PlacedItem* b) {
                         if (line(a) != line(b))
                             return line(a) < line(b);
                         return a->mm.left() < b->mm.left();
                     });
    QStringList result;
    for (const PlacedItem* item : textItems)
        result.append(item->text);
    return result;
}

const PlacedItem* ReportPage::find(const QString& text) const
{
    for (const PlacedItem& item : items) {
        if (item.kind == PlacedItem::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

QSizeF RenderedReport::paperMm() const
{
    return layout.fullRect(QPageLayout::Millimeter).size();
}
