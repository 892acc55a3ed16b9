// The light and dark themes: the colours the table gives the page too, their contrasts, and a
// window that follows the system's palette unless the student chose a theme.
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "display/register_panel.h"
#include "editor/source_highlighter.h"
#include "image/listing_delegate.h"
#include "resources/theme.h"
#include "window/tests/window_fixture.h"

namespace tarvix {

namespace {

constexpr const char* kTokenNames[] = {"operation", "directive", "register", "number",
                                       "string",    "label",     "comment"};

std::uint32_t Rgb(const QJsonValue& value) {
    return QColor(value.toString()).rgb() & 0xFFFFFF;
}

QColor ShownColour(TMainForm& f, const char* name) {
    return f.Panel->findChild<QLabel*>(name)->palette().color(QPalette::WindowText);
}

QAction* ThemeAction(TMainForm& f, const char* name) {
    for (QAction* action : f.Tema1->actions()) {
        if (action->objectName() == QLatin1String(name)) {
            return action;
        }
    }
    return nullptr;
}

// As the panel's context menu offers it.
void Choose(TMainForm& f, const char* name) {
    QVERIFY(f.Panel->actions().contains(f.Tema1->menuAction()));
    ThemeAction(f, name)->trigger();
    QApplication::processEvents();  // the new palette reaches the widgets
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Both themes as the table has them; every token readable on the page and on the current
    // line's tint (4.5:1), and tokens of one face told apart by lightness alone; the dark theme's
    // panel colours and breakpoint rows readable too (the light ones are as designed).
    void theThemesAreTheTablesAndReadable() {
        QFile file(QStringLiteral(TARVIX_TEXTS_JSON));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject themes =
            QJsonDocument::fromJson(file.readAll()).object()["themes"].toObject();
        for (const auto& [name, theme] :
             {std::pair<const char*, const ThemeColours*>{"light", &kLightTheme},
              std::pair<const char*, const ThemeColours*>{"dark", &kDarkTheme}}) {
            const QJsonObject table = themes[name].toObject();
            const ThemeColours& t = *theme;
            const std::pair<const char*, std::uint32_t> named[] = {
                {"window", t.window},
                {"base", t.base},
                {"text", t.text},
                {"highlight", t.highlight},
                {"highlightedText", t.highlightedText},
                {"blue", t.blue},
                {"red", t.red},
                {"marked", t.marked},
                {"markedSelected", t.markedSelected}};
            for (const auto& [key, colour] : named) {
                QVERIFY2(Rgb(table[key]) == colour, key);
            }
            // The current line: a touch of the selection colour over the page, as the editor
            // draws it.
            const QColor page(t.base), selection(t.highlight);
            const QColor tint = QColor::fromRgbF(selection.redF() * 0.06 + page.redF() * 0.94,
                                                 selection.greenF() * 0.06 + page.greenF() * 0.94,
                                                 selection.blueF() * 0.06 + page.blueF() * 0.94);
            for (std::size_t k = 0; k < t.tokens.size(); ++k) {
                const std::uint32_t token = t.tokens[k];
                QVERIFY2(Rgb(table[kTokenNames[k]]) == token, kTokenNames[k]);
                for (const std::uint32_t background : {t.base, tint.rgb() & 0xFFFFFFu}) {
                    QVERIFY2(ContrastRatio(token, background) >= 4.5,
                             qPrintable(QStringLiteral("%1 %2").arg(name, kTokenNames[k])));
                }
            }
            // Regular: register, number, string; bold: operation, directive, label.
            for (const auto& face :
                 {std::array<std::size_t, 3>{2, 3, 4}, std::array<std::size_t, 3>{0, 1, 5}}) {
                for (std::size_t a = 0; a < 3; ++a) {
                    for (std::size_t b = a + 1; b < 3; ++b) {
                        QVERIFY2(
                            std::abs(Lightness(t.tokens[face[a]]) - Lightness(t.tokens[face[b]])) >=
                                5,
                            qPrintable(QStringLiteral("%1 %2 %3")
                                           .arg(name, kTokenNames[face[a]], kTokenNames[face[b]])));
                    }
                }
            }
        }
        for (const std::uint32_t mark : {kDarkTheme.blue, kDarkTheme.red, kDarkTheme.text}) {
            QVERIFY(ContrastRatio(mark, kDarkTheme.window) >= 4.5);
        }
        QVERIFY(ContrastRatio(kDarkTheme.text, kDarkTheme.marked) >= 4.5);
        QVERIFY(ContrastRatio(kDarkTheme.highlightedText, kDarkTheme.markedSelected) >= 4.5);
        QVERIFY(ContrastRatio(kDarkTheme.highlightedText, kDarkTheme.highlight) >= 4.5);
    }

    // Light as built on a light system; "Scuro" turns the whole window dark and is remembered;
    // "Come il sistema" gives the system's palette back.
    void theSettingOverridesTheSystem() {
        const QPalette system = QApplication::palette();
        {
            auto p = std::make_unique<Program>();
            TMainForm& f = p->form;
            QVERIFY(!DarkThemeOn());
            QCOMPARE(ShownColour(f, "Label85"), QColor(0, 0, 255));
            QCOMPARE(ListingDelegate::MarkedColor(false), QColor(255, 183, 183));
            Choose(f, "TemaScuro1");
            QVERIFY(DarkThemeOn());
            QVERIFY(IsDarkPalette(QApplication::palette()));
            QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(kDarkTheme.base));
            // Every control, down to the tabs, in the dark palette.
            for (QWidget* control :
                 {static_cast<QWidget*>(f.PageControl1->tabBar()),
                  static_cast<QWidget*>(f.ToolBar1), static_cast<QWidget*>(f.Memo)}) {
                const QPalette& colours = control->palette();
                QVERIFY2(IsDarkPalette(colours), control->metaObject()->className());
                QVERIFY2(colours.color(QPalette::Button).lightness() <
                             colours.color(QPalette::ButtonText).lightness(),
                         control->metaObject()->className());
            }
            QCOMPARE(ShownColour(f, "Label85"), QColor(kDarkTheme.blue));
            QCOMPARE(ShownColour(f, "LaExPC"), QColor(kDarkTheme.text));
            QCOMPARE(ListingDelegate::MarkedColor(true), QColor(kDarkTheme.markedSelected));
            QCOMPARE(SourceHighlighter::Format(SourceTokenKind::Operation).foreground().color(),
                     QColor(kDarkTheme.tokens[0]));
        }
        {
            auto p = std::make_unique<Program>(UserData::Kept);
            TMainForm& f = p->form;
            QVERIFY(DarkThemeOn());
            QVERIFY(ThemeAction(f, "TemaScuro1")->isChecked());
            Choose(f, "TemaSistema1");
            QVERIFY(!DarkThemeOn());
            QCOMPARE(QApplication::palette(), system);
            QCOMPARE(ShownColour(f, "Label85"), QColor(0, 0, 255));
        }
    }

    // The system switching between light and dark while the program runs is followed; the
    // dialogs shown afterwards use the theme's colours, readable on its window.
    void aSwitchOfTheSystemIsFollowed() {
        const QPalette light = QApplication::palette();
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QApplication::setPalette(QPalette(QColor(0x40, 0x40, 0x40), QColor(0x30, 0x30, 0x30)));
        QApplication::processEvents();
        QVERIFY(DarkThemeOn());
        QCOMPARE(ShownColour(f, "Label85"), QColor(kDarkTheme.blue));
        QCOMPARE(SourceHighlighter::Format(SourceTokenKind::Label).foreground().color(),
                 QColor(kDarkTheme.tokens[5]));
        bool readable = false;
        AnswerNextModal<TDlgMsg>([&readable](TDlgMsg* dialog) {
            const QPalette& colours = dialog->LaMsg->palette();
            readable = ContrastRatio(colours.color(QPalette::WindowText).rgb() & 0xFFFFFF,
                                     colours.color(QPalette::Window).rgb() & 0xFFFFFF) >= 4.5;
            dialog->done(1);
        });
        p->dlgMsg.Show(1, true, QStringLiteral("ERRORE!!!"), QStringLiteral("Errore"));
        QVERIFY(readable);
        QApplication::setPalette(light);
        QApplication::processEvents();
        QVERIFY(!DarkThemeOn());
        QCOMPARE(ShownColour(f, "Label85"), QColor(0, 0, 255));
    }

    // A system in a dark palette: the window is dark without being asked, "Chiaro" makes it light.
    void aDarkSystemMakesTheWindowDark() {
        const QPalette light = QApplication::palette();
        QPalette dark(QColor(0xDD, 0xDD, 0xDD), QColor(0x30, 0x30, 0x30));
        QApplication::setPalette(dark);
        {
            auto p = std::make_unique<Program>();
            TMainForm& f = p->form;
            QVERIFY(DarkThemeOn());
            QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x30, 0x30, 0x30));
            QCOMPARE(ShownColour(f, "Label85"), QColor(kDarkTheme.blue));
            Choose(f, "TemaChiaro1");
            QVERIFY(!DarkThemeOn());
            QVERIFY(!IsDarkPalette(QApplication::palette()));
            QCOMPARE(ShownColour(f, "Label85"), QColor(0, 0, 255));
            Choose(f, "TemaSistema1");
        }
        QApplication::setPalette(light);
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::ThemeTest)
#include "theme_tests.moc"
