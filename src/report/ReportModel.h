#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// A banded report: bands stacked down the page, each holding items placed in millimetres
// relative to the band's top left corner (which sits on the page's left margin).

struct ReportFont
{
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool serif = false; // the CJK serif face (brush-like titles, name plates) instead of the sans
    QString family;     // a face chosen by name (the name plates' Kai face); empty: by serif
};

// Turns a field's value (or a sum or count) into the text that is printed.
using ValueFormat = std::function<QString(const QVariant&)>;

enum class ItemKind
{
    Text,       // fixed text
    Field,      // the value of a data field of the current row
    PageNumber, // the number of the page being printed, from 1
    PrintDate,  // the print date as "yyyy-MM-dd"
    Sum,        // exact sum of an amount field over the group (group bands) or the report
    Count,      // number of rows of the group (group bands) or the report
    Line,       // a horizontal line along the top of the item's rectangle
    Rectangle,  // the outline of the item's rectangle
    Picture,    // an image stretched into the rectangle
};

struct ReportItem
{
    ItemKind kind = ItemKind::Text;
    QRectF mm;    // left, top, width and height inside the band; a text of height 0 gets one line
    QString text; // the text of a Text item; the field name of a Field or Sum item
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    ValueFormat format;    // Field, Sum and Count; none prints the value's plain text
    bool wordWrap = false; // the text wraps inside its width and its band grows to fit it
    bool frame = false;    // a box around a text
    double penPoints = 0.75;
    QImage picture;
    bool keepAspect = false;

    static ReportItem label(const QString& text, double left, double top, double width = 0,
                            double height = 0);
    static ReportItem field(const QString& name, double left, double top, double width = 0,
                            double height = 0);
    static ReportItem calculated(ItemKind kind, double left, double top, double width = 0,
                                 double height = 0);
    static ReportItem line(double left, double top, double length, double penPoints = 0.75);
    static ReportItem rectangle(const QRectF& mm, double penPoints = 0.75);
    static ReportItem image(const QImage& picture, const QRectF& mm, bool keepAspect = false);

    // Small fluent setters so report definitions read as one line per item.
    ReportItem& withFont(double pointSize, bool bold = false, bool italic = false);
    ReportItem& withAlignment(Qt::Alignment align);
    ReportItem& withFormat(ValueFormat valueFormat);
    ReportItem& wrapped();
};

struct Band
{
    double heightMm = 0;
    QList<ReportItem> items;
};

// Rows with equal values of field form one group; its header prints before the first row and
// its footer after the last. A group kept together starts on a new page when the rest of the
// page cannot hold it whole (unless it would not fit on an empty page either).
struct ReportGroup
{
    QString field;
    Band header;
    Band footer;
    bool keepTogether = true;
};

struct Report
{
    QString documentName; // the name of the print job and of the PDF
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginMm = 6.35; // on all four sides of Letter paper

    std::optional<Band> pageHeader; // top of every page
    std::optional<Band> title;      // once, under the page header of the first page
    QList<ReportGroup> groups;      // outermost first
    Band detail;                    // once per row
    std::optional<Band> summary;    // once, after the last row
    std::optional<Band> pageFooter; // bottom of every page

    QDate printDate; // printed by PrintDate items; today when not set

    QPageLayout pageLayout() const;
};

// The footer every printout carries: "打印日期：" with the date and "页数：" with the page
// number, at the given positions (millimetres inside the band).
Band StandardPageFooter(double heightMm, double top, double dateLabelLeft, double dateLeft,
                        double pageLabelLeft, double pageLeft);
