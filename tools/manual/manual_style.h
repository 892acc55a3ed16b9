#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The manual's look, shared by the layout of its text and the drawing of its pages.
namespace tarvix::manual {

inline const QString kBodyFamily = QStringLiteral("DejaVu Sans");
// DejaVu has no control pictures (␁, ␤) that the grading chapter shows: Symbola has them.
inline const QString kSymbolFamily = QStringLiteral("Symbola");
inline const QColor kInk(0x1a, 0x3a, 0x70);  // the dark blue of the program's icon
inline const QColor kGrey(0x55, 0x55, 0x55);
inline const QColor kRule(0xa0, 0xa0, 0xa0);

constexpr int kResolution = 300;  // dots per inch of the PDF device
constexpr qreal kBodyPt = 10;

// Page geometry in millimetres: A4 with these margins.
constexpr qreal kPageWidthMm = 210;
constexpr qreal kPageHeightMm = 297;
constexpr qreal kSideMm = 20;
constexpr qreal kTopMm = 22;
constexpr qreal kBottomMm = 22;

constexpr qreal MmToDevice(qreal mm) {
    return mm / 25.4 * kResolution;
}

constexpr qreal DeviceToPt(qreal dots) {
    return dots * 72.0 / kResolution;
}

// Frame, table and picture lengths of a QTextDocument are pixels at 96 dpi, which the layout
// scales to its device.
constexpr qreal MmToLayout(qreal mm) {
    return mm / 25.4 * 96.0;
}

constexpr qreal PtToLayout(qreal pt) {
    return pt / 72.0 * 96.0;
}

// The text font, unshaped: the shaper would join fi, ff and fl into ligatures, which make
// "buffer" or "file" unfindable with a PDF viewer's search.
inline QFont DocumentFont(qreal pointSize = kBodyPt) {
    QFont font;
    font.setFamilies({kBodyFamily, kSymbolFamily});
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace tarvix::manual
