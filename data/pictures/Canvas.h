#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Drawing kit of velamo-paint: every picture is painted in its logical size by a function; the
// writer paints it once at 1x and once at 2x ("name@2x.png") so both are crisp.
namespace Paint {

using PaintFn = std::function<void(QPainter&)>;

class Writer
{
public:
    explicit Writer(QString outputDir);

    // Paints name at size (and name@2x at twice the size unless hiDpi is false).
    void picture(const QString& name, QSize size, const PaintFn& paint, bool hiDpi = true);
    // Writes a file as it stands (the sound).
    void file(const QString& name, const QByteArray& bytes);
    // Creates a sub-folder of the output folder; a failure is recorded.
    bool makeFolder(const QString& name);

    QStringList failures() const { return failures_; }
    int written() const { return written_; }

private:
    bool save(const QString& name, QSize size, qreal scale, const PaintFn& paint);

    QString outputDir_;
    QStringList failures_;
    int written_ = 0;
};

// Colours shared by all pictures: festive reds and golds on cream, calm blues for skin 1.
namespace Colour {
inline const QColor Red{0xB8, 0x2B, 0x2B};
inline const QColor RedLight{0xD9, 0x4F, 0x44};
inline const QColor RedDeep{0x84, 0x17, 0x1B};
inline const QColor Gold{0xE3, 0xB2, 0x4F};
inline const QColor GoldLight{0xF6, 0xDD, 0x9A};
inline const QColor GoldDeep{0xA8, 0x78, 0x24};
inline const QColor Cream{0xFF, 0xF8, 0xEC};
inline const QColor CreamDeep{0xF6, 0xE4, 0xC8};
inline const QColor Ink{0x4A, 0x1C, 0x16};
inline const QColor Blue{0x2F, 0x62, 0xA8};
inline const QColor BlueLight{0x5E, 0x92, 0xD8};
inline const QColor BlueDeep{0x1A, 0x3B, 0x6E};
inline const QColor Paper{0xFF, 0xFF, 0xFF};
inline const QColor Grey{0xB9, 0xAE, 0xA2};
} // namespace Colour

// A colour with another alpha (0..1).
QColor Faded(const QColor& colour, qreal alpha);

// A heart filling rect (point at the bottom).
QPainterPath HeartPath(const QRectF& rect);
void FillHeart(QPainter& p, const QRectF& rect, const QBrush& brush);

// Two interlocked wedding rings inside rect.
void DrawRings(QPainter& p, const QRectF& rect, const QColor& colour, qreal width);

// Where DrawRings puts the rings inside rect: the boxes of the two rings (the pen runs along
// them) and the clip through which the left ring is drawn again over the right one.
struct RingLayout
{
    QRectF left, right, crossing;
};
RingLayout LayOutRings(const QRectF& rect, qreal width);

// A person's bust (head and shoulders) inside rect.
void FillPerson(QPainter& p, const QRectF& rect, const QBrush& brush);

// A check mark inside rect.
void DrawCheck(QPainter& p, const QRectF& rect, const QColor& colour, qreal width);

// The yen sign inside rect, drawn with strokes.
void DrawYen(QPainter& p, const QRectF& rect, const QColor& colour, qreal width);

// Chinese text filling rect when a CJK font is installed; false (nothing drawn) otherwise.
bool DrawCjk(QPainter& p, const QRectF& rect, const QString& text, const QBrush& brush);

// Double happiness: the character when a CJK font is installed, else two rings.
void DrawDoubleHappiness(QPainter& p, const QRectF& rect, const QColor& colour);

// Linear gradient from top to bottom of rect.
QLinearGradient Vertical(const QRectF& rect, const QColor& top, const QColor& bottom);

} // namespace Paint
