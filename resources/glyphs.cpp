/*
 * Renders the window's SVG pictures from the resource files. Tool bar and dialog icons are QIcons
 * over SvgGlyphEngine, which draws the SVG afresh at each device-pixel size asked for. It keeps
 * each result in QPixmapCache, keyed by file, size and disabled look. The breakpoint mark and the
 * message signs are plain pixmaps drawn by RenderSvg at the application's pixel ratio. An index
 * outside the file tables gives a null icon or pixmap.
 */
#include "resources/glyphs.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <array>

namespace tarvix {

namespace {

constexpr std::array<const char*, ToolbarGlyphCount> kToolbarFiles = {
    ":/glyphs/step.svg",   ":/glyphs/goto-pc.svg",   ":/glyphs/goto-sp.svg", ":/glyphs/open.svg",
    ":/glyphs/reset.svg",  ":/glyphs/compile.svg",   ":/glyphs/run.svg",     ":/glyphs/pause.svg",
    ":/glyphs/unused.svg", ":/glyphs/save.svg",      ":/glyphs/close.svg",   ":/glyphs/about.svg",
    ":/glyphs/help.svg",   ":/glyphs/step-back.svg", ":/glyphs/check.svg",
};

constexpr std::array<const char*, MessageSignCount> kSignFiles = {
    ":/glyphs/sign-warning.svg",
    ":/glyphs/sign-noentry.svg",
    ":/glyphs/sign-stop.svg",
};

// Without a QApplication the ratio is taken as 1.
qreal ApplicationPixelRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// Renders the SVG into a transparent pixmap of logical size `size` at pixel ratio `ratio`.
QPixmap RenderSvg(const QString& file, QSize size, qreal ratio) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid() || size.isEmpty()) {
        return {};
    }
    // The pixmap holds size times ratio device pixels; for example, 66 x 58 at ratio 2 gives 132 x
    // 116. Setting the ratio afterwards makes it paint as 66 x 58 logical pixels.
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends, and the drawing is finished, before the ratio is
        // set and the pixmap is returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Draws the SVG afresh for every size asked, rather than scaling one bitmap, and derives the
// disabled look from the style as the plain pixmap engine would. It needs no image plugin.
class SvgGlyphEngine : public QIconEngine {
public:
    explicit SvgGlyphEngine(QString file) : m_file(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The size asked of pixmap is in device pixels, so the result is tagged with the ratio
        // again to fill rect at its logical size.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    // Tool buttons ask on every repaint, so each size and mode is drawn once and cached.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const bool disabled = mode == QIcon::Disabled;
        // The key separates only the disabled look: Normal, Active and Selected share one entry,
        // and the icon state does not enter the key.
        const QString key = QStringLiteral("tarvix-glyph:%1:%2x%3:%4")
                                .arg(m_file)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(disabled ? 1 : 0);
        QPixmap pm;
        if (QPixmapCache::find(key, &pm)) {
            return pm;
        }
        // Ratio 1, since size is already in device pixels.
        pm = RenderSvg(m_file, size, 1.0);
        // The style derives the greyed look from the plain render; without an application, or when
        // rendering gave a null pixmap, the plain pixmap is kept.
        if (disabled && !pm.isNull() && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &option);
        }
        QPixmapCache::insert(key, pm);
        return pm;
    }

    QIconEngine* clone() const override { return new SvgGlyphEngine(m_file); }
    QString key() const override { return QStringLiteral("TarvixSvgGlyph"); }

private:
    QString m_file;
};

QIcon SvgIcon(const char* file) {
    return QIcon(new SvgGlyphEngine(QString::fromLatin1(file)));
}

}  // namespace

QIcon ToolbarGlyph(int index) {
    if (index < 0 || index >= ToolbarGlyphCount) {
        return {};
    }
    return SvgIcon(kToolbarFiles[static_cast<size_t>(index)]);
}

// Rendered afresh on every call, with no cache.
QPixmap BreakpointGlyph(int size) {
    return RenderSvg(QStringLiteral(":/glyphs/breakpoint.svg"), QSize(size, size),
                     ApplicationPixelRatio());
}

QPixmap MessageSign(int index) {
    if (index < 0 || index >= MessageSignCount) {
        return {};
    }
    return RenderSvg(QString::fromLatin1(kSignFiles[static_cast<size_t>(index)]),
                     QSize(MessageSignWidth, MessageSignHeight), ApplicationPixelRatio());
}

QIcon ApplicationIcon() {
    return SvgIcon(":/glyphs/tarvix.svg");
}

QIcon OkGlyph() {
    return SvgIcon(":/glyphs/ok.svg");
}

QIcon CancelGlyph() {
    return SvgIcon(":/glyphs/cancel.svg");
}

}  // namespace tarvix
