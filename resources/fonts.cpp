#include "resources/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace tarvix {

QFont FixedFont(int cellHeight, qreal scale) {
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSansMono.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                                  : families.first();
    }();
    QFont font(family);
    // A glyph of this font is 0.6 of its pixel size wide: 13 pixels give the 8-pixel cell of a
    // 16-pixel layout font. Smaller cells keep 12 pixels so that text stays readable.
    font.setPixelSize(qRound(std::max(12, (cellHeight * 13 + 8) / 16) * scale));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

}  // namespace tarvix
