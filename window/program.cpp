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

TarvixProgram::TarvixProgram() {
    // The dialogs belong to the main window on screen: a window manager keeps them above it and
    // minimises and restores them with it, so a modal dialog can never be lost behind or apart
    // from the window it blocks. They stay this program's members, not the window's.
    for (QDialog* dialog : Dialogs()) {
        dialog->setParent(&form, dialog->windowFlags());
    }
}

TarvixProgram::~TarvixProgram() {
    for (QDialog* dialog : Dialogs()) {
        dialog->setParent(nullptr);
    }
}

std::array<QDialog*, 5> TarvixProgram::Dialogs() {
    return {&addrInput, &dlgMsg, &inputStringa, &about, &valueInput};
}

QtItalianTexts::~QtItalianTexts() {
    if (m_loaded) {
        QCoreApplication::removeTranslator(&m_translator);
    }
}

}  // namespace tarvix
