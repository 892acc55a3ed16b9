// The light and dark themes: the system's palette decides unless the student chose one.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>

#include "display/register_panel.h"
#include "editor/recent_files.h"
#include "editor/source_highlighter.h"
#include "window/check_panel.h"
#include "window/label_values_view.h"
#include "window/main_form.h"

namespace tarvix {

namespace {

// Any value other than the two words below, including no value at all, reads back as
// ThemeChoice::System.
const char* const kThemeKey = "tema";

ThemeChoice SavedThemeChoice() {
    const QString saved = UserSettings().value(kThemeKey).toString();
    if (saved == QLatin1String("chiaro")) {
        return ThemeChoice::Light;
    }
    if (saved == QLatin1String("scuro")) {
        return ThemeChoice::Dark;
    }
    return ThemeChoice::System;
}

// The system choice removes the key rather than storing a word, so SavedThemeChoice falls through
// to System for it.
void SaveThemeChoice(ThemeChoice choice) {
    QSettings settings = UserSettings();
    switch (choice) {
        case ThemeChoice::System:
            settings.remove(kThemeKey);
            break;
        case ThemeChoice::Light:
            settings.setValue(kThemeKey, QStringLiteral("chiaro"));
            break;
        case ThemeChoice::Dark:
            settings.setValue(kThemeKey, QStringLiteral("scuro"));
            break;
    }
}

}  // namespace

// The system's palette and style are kept before ApplyTheme can replace them, so that
// RestoreSystemTheme can bring them back later.
void TMainForm::CreateThemeMenu() {
    m_systemPalette = QApplication::palette();
    m_systemStyle = QApplication::style()->name();
    Tema1 = new QMenu(QStringLiteral("Tema"), this);
    Tema1->setObjectName("Tema1");
    auto* group = new QActionGroup(Tema1);
    const auto add = [&](const char* name, const QString& text, ThemeChoice choice) {
        QAction* action = Tema1->addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        // The choice stored as an int is what ApplyTheme compares to tick the matching entry.
        action->setData(static_cast<int>(choice));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] { SetThemeChoice(choice); });
    };
    add("TemaSistema1", QStringLiteral("Come il sistema"), ThemeChoice::System);
    add("TemaChiaro1", QStringLiteral("Chiaro"), ThemeChoice::Light);
    add("TemaScuro1", QStringLiteral("Scuro"), ThemeChoice::Dark);
    Panel->addAction(Tema1->menuAction());
    m_themeChoice = SavedThemeChoice();
    ApplyTheme();
}

void TMainForm::SetThemeChoice(ThemeChoice choice) {
    m_themeChoice = choice;
    SaveThemeChoice(choice);
    ApplyTheme();
}

void TMainForm::ApplyTheme() {
    for (QAction* action : Tema1->actions()) {
        action->setChecked(action->data().toInt() == static_cast<int>(m_themeChoice));
    }
    const bool systemDark = IsDarkPalette(m_systemPalette);
    // For example, System with a dark system palette gives dark, while Light gives light whatever
    // the system shows.
    const bool dark =
        m_themeChoice == ThemeChoice::Dark || (m_themeChoice == ThemeChoice::System && systemDark);
    // Read before SetDarkTheme, so that the refresh below runs only when darkness actually flips.
    const bool wasDark = DarkThemeOn();
    SetDarkTheme(dark);
    // When the wanted darkness matches the system's, the system's own style and palette are put
    // back rather than keeping Fusion.
    if (dark == systemDark) {
        RestoreSystemTheme();
        // Recorded so that SystemPaletteChanged can tell a palette this window set from one the
        // system sent.
        m_appliedPalette = m_systemPalette;
    } else {
        // A palette against the system's: Fusion draws every control from the palette, where a
        // native style would keep some of them in the system's colours.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Light against a dark system uses Fusion's standard palette; dark uses DarkPalette.
        m_appliedPalette = dark ? DarkPalette() : QApplication::style()->standardPalette();
        QApplication::setPalette(m_appliedPalette);
    }
    // The first call always refreshes, since darkness may equal the initial state and the panels
    // still need their colours.
    if (dark != wasDark || !m_themeApplied) {
        m_themeApplied = true;
        Panel->ThemeChanged();
        // These captions took their blue when built, so they are coloured again from the current
        // theme.
        for (QLabel* caption : {Label49, m_bufferLabels[0], m_bufferLabels[1]}) {
            ColourBlue(caption);
        }
        {
            // New colours are no edit: the editor must not tell the window of a change.
            const QSignalBlocker quiet(Memo);
            m_highlighter->ThemeChanged();
        }
        Variabili->SetColours(QColor(), QColor(CurrentTheme().red));
        Verifica->ApplyTheme();
        LBMemo->viewport()->update();
    }
}

void TMainForm::SystemPaletteChanged() {
    // Only a palette this window did not set is the system's: light or dark switched while the
    // program runs.
    if (Tema1 == nullptr || QApplication::palette() == m_appliedPalette) {
        return;
    }
    m_systemPalette = QApplication::palette();
    m_systemStyle = QApplication::style()->name();
    ApplyTheme();
}

void TMainForm::RestoreSystemTheme() {
    // Nothing to do when the system's palette is already in place, for example at the first
    // ApplyTheme with a matching choice.
    if (Tema1 == nullptr || QApplication::palette() == m_systemPalette) {
        return;
    }
    QApplication::setStyle(m_systemStyle);
    QApplication::setPalette(m_systemPalette);
    // Darkness follows the restored palette, which matches what ApplyTheme has just set in this
    // branch.
    SetDarkTheme(IsDarkPalette(m_systemPalette));
}

}  // namespace tarvix
