#include "window/program.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace tarvix {

QtItalianTexts::QtItalianTexts() {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    // Qt's own folder first; beside the program for a copy that carries its catalogues.
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (m_translator.load(italian, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
            m_loaded = QCoreApplication::installTranslator(&m_translator);
            return;
        }
    }
}

QtItalianTexts::~QtItalianTexts() {
    if (m_loaded) {
        QCoreApplication::removeTranslator(&m_translator);
    }
}

}  // namespace tarvix
