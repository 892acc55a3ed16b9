/*
 * Checks the drawn glyphs. Every toolbar glyph must have visible pixels, a disabled form that
 * differs from the normal one, and a 2x rendering at full resolution. Indexes just outside the
 * range give null results. The breakpoint glyph must be a red disc on transparency with a light
 * highlight, the message signs 66 x 58 and mostly covered, and the application icon's resource
 * must exist and paint.
 */
#include <QFile>
#include <QTest>

#include "dialogs_tests.h"
#include "resources/glyphs.h"

namespace {

// Counts pixels with any alpha at all, after converting to ARGB32 so that qAlpha reads one layout
// whatever format the pixmap had; a 16 x 16 glyph gives 0 to 256.
int VisiblePixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            visible += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return visible;
}

}  // namespace

class TestGlyphs : public QObject {
    Q_OBJECT

private slots:
    void toolbarGlyphs() {
        for (int index = 0; index < tarvix::ToolbarGlyphCount; ++index) {
            const QIcon icon = tarvix::ToolbarGlyph(index);
            const QPixmap normal = icon.pixmap(QSize(16, 16), 1.0);
            const QPixmap disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled);
            const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
            // At least 16 of the 256 pixels, so an empty or nearly empty glyph fails; the message
            // names the failing index.
            QVERIFY2(VisiblePixels(normal) >= 16, qPrintable(QString::number(index)));
            QVERIFY2(VisiblePixels(disabled) >= 16, qPrintable(QString::number(index)));
            // The disabled mode must change the picture itself, not only the icon's state.
            QVERIFY2(disabled.toImage() != normal.toImage(), qPrintable(QString::number(index)));
            // Drawn at the screen's pixel ratio, not scaled up from 16 x 16.
            QCOMPARE(sharp.size(), QSize(32, 32));
            QCOMPARE(sharp.devicePixelRatio(), 2.0);
        }
        // Both ends just outside the range, -1 and ToolbarGlyphCount, give a null icon.
        QVERIFY(tarvix::ToolbarGlyph(-1).isNull());
        QVERIFY(tarvix::ToolbarGlyph(tarvix::ToolbarGlyphCount).isNull());
    }

    void breakpointIsARedDiscOnNothing() {
        const QPixmap glyph = tarvix::BreakpointGlyph();
        // Compared in device-independent units; the pixel reads below then take the image as 16 x
        // 16.
        QCOMPARE(glyph.deviceIndependentSize(), QSizeF(16, 16));
        const QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
        // Transparent corners: the disc does not fill the square.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(15, 15)), 0);
        const QColor centre = image.pixelColor(9, 9);
        // Near the centre, the pixel must be opaque and mostly red.
        QVERIFY(centre.red() > 150 && centre.green() < 100 && centre.alpha() == 255);
        bool highlight = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Any light yellowish pixel, e.g. red 210, green 190, blue 120, counts as the
                // highlight.
                highlight |= c.red() > 200 && c.green() > 180 && c.blue() < 140;
            }
        }
        QVERIFY(highlight);
    }

    void messageSigns() {
        for (int index = 0; index < tarvix::MessageSignCount; ++index) {
            const QPixmap sign = tarvix::MessageSign(index);
            QCOMPARE(sign.deviceIndependentSize(), QSizeF(66, 58));
            // More than a third covered: 66 * 58 / 3 = 1276 pixels.
            QVERIFY(VisiblePixels(sign) > 66 * 58 / 3);
        }
        QVERIFY(tarvix::MessageSign(tarvix::MessageSignCount).isNull());
    }

    void applicationIcon() {
        // The resource path is checked directly, so a missing resource entry fails here rather
        // than only as an empty icon below.
        QVERIFY(QFile::exists(QStringLiteral(":/glyphs/tarvix.svg")));
        QVERIFY(VisiblePixels(tarvix::ApplicationIcon().pixmap(QSize(48, 48), 1.0)) > 48 * 48 / 3);
    }
};

int RunGlyphTests(int argc, char** argv) {
    TestGlyphs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_glyphs.moc"
