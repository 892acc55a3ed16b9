/*
 * Builds the check panel: the suite's name with three buttons, a progress bar hidden between
 * checks, and a browser for the results. ShowRunning disables the choose and again buttons and
 * clears old results when a check begins. ShowResults or ShowProblem hides the bar, enables the
 * buttons again and keeps the HTML, so that ApplyTheme can restyle it. Clicks are passed on as
 * signals; a result link becomes TryTest only when CheckLinkTest turns it into a test index.
 */
#include "window/check_panel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "resources/theme.h"
#include "suite/student_check.h"

namespace tarvix {

namespace {

const char kChoose[] = "Scegli le prove…";
const char kAgain[] = "Verifica di nuovo";
const char kClose[] = "Chiudi";
const char kRunning[] = "Verifica in corso: prova %1 di %2…";
const char kStarting[] = "Verifica in corso…";
const char kSuite[] = "Prove: %1";

// Zero-padded to six hex digits: 0x00ff00 gives "#00ff00".
QString Colour(std::uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// The classes the suite library's HTML uses, in the theme's colours: a failure in the panel's
// red, a pass in the editor's string green, the first differing line on a breakpoint row's
// background.
QString StyleSheet(const ThemeColours& theme) {
    // The placeholders take the theme colours in order; %3 (tokens[6]) serves both the table
    // borders and the line-number column.
    return QStringLiteral(
               ".keyword { color: %1; font-weight: bold; }"
               ".ok { color: %2; font-weight: bold; }"
               ".total { font-weight: bold; }"
               ".note, .feedback { font-style: italic; }"
               "pre { white-space: pre-wrap; }"
               "table.side { border-collapse: collapse; }"
               "th, td { border: 1px solid %3; padding: 2px 6px; }"
               "td.text { font-family: monospace; white-space: pre-wrap; }"
               "td.line { color: %3; }"
               "tr.first-difference td { background-color: %4; }"
               ".diff { text-decoration: underline; font-weight: bold; }"
               ".trail { background-color: %5; }"
               ".ctl { font-size: small; }")
        .arg(Colour(theme.red), Colour(theme.tokens[4]), Colour(theme.tokens[6]),
             Colour(theme.marked), Colour(theme.markedSelected));
}

}  // namespace

CheckPanel::CheckPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("Verifica");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 4, 5, 5);
    auto* top = new QHBoxLayout;
    SuiteLabel = new QLabel;
    SuiteLabel->setObjectName("SuiteLabel");
    SuiteLabel->setTextFormat(Qt::PlainText);
    // Ignored width lets a long suite name shrink instead of widening the row; ShowSuite puts the
    // full path in the tooltip.
    SuiteLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ScegliProve = new QPushButton(QString::fromUtf8(kChoose));
    ScegliProve->setObjectName("ScegliProve");
    VerificaAncora = new QPushButton(QString::fromUtf8(kAgain));
    VerificaAncora->setObjectName("VerificaAncora");
    Chiudi = new QPushButton(QString::fromUtf8(kClose));
    Chiudi->setObjectName("Chiudi");
    top->addWidget(SuiteLabel, 1);
    top->addWidget(ScegliProve);
    top->addWidget(VerificaAncora);
    top->addWidget(Chiudi);
    layout->addLayout(top);
    Progress = new QProgressBar;
    Progress->setObjectName("Progress");
    Progress->setTextVisible(true);
    Progress->hide();
    layout->addWidget(Progress);
    Risultati = new QTextBrowser;
    Risultati->setObjectName("Risultati");
    // Links are not followed as pages; anchorClicked still fires and is handled below.
    Risultati->setOpenLinks(false);
    layout->addWidget(Risultati, 1);
    // ApplyTheme also sets the HTML from m_html, which is empty at this point.
    ApplyTheme();

    connect(ScegliProve, &QPushButton::clicked, this, &CheckPanel::ChooseSuite);
    connect(VerificaAncora, &QPushButton::clicked, this, &CheckPanel::CheckAgain);
    connect(Chiudi, &QPushButton::clicked, this, &CheckPanel::CloseRequested);
    connect(Risultati, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (const std::optional<std::size_t> test = CheckLinkTest(link.toString().toStdString())) {
            emit TryTest(*test);
        }
    });
}

void CheckPanel::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes; with a modifier it goes on to QWidget's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit CloseRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckPanel::ShowSuite(const QString& path) {
    // The name says which suite; the whole path is in the tooltip.
    SuiteLabel->setText(QString::fromUtf8(kSuite).arg(QFileInfo(path).fileName()));
    SuiteLabel->setToolTip(path);
}

void CheckPanel::ShowRunning(std::size_t done, std::size_t total) {
    // The bar is hidden only between checks, so this is the first progress report of a new check.
    if (!Progress->isVisible()) {
        // The results shown are the last check's: their links would try its tests.
        m_html.clear();
        Risultati->clear();
    }
    Progress->show();
    VerificaAncora->setEnabled(false);
    ScegliProve->setEnabled(false);
    if (total == 0) {
        // A range of 0 to 0 makes the bar show a busy indicator instead of a fraction.
        Progress->setRange(0, 0);
        Progress->setFormat(QString::fromUtf8(kStarting));
    } else {
        Progress->setRange(0, static_cast<int>(total));
        Progress->setValue(static_cast<int>(done));
        // The text names the test under way: done 2 of total 5 reads prova 3 di 5, and min keeps
        // done equal to total from reading 6 di 5.
        Progress->setFormat(QString::fromUtf8(kRunning).arg(std::min(done + 1, total)).arg(total));
    }
}

void CheckPanel::ShowResults(const QString& html) {
    Progress->hide();
    VerificaAncora->setEnabled(true);
    ScegliProve->setEnabled(true);
    m_html = html;
    Risultati->setHtml(html);
}

void CheckPanel::ShowProblem(const QString& heading, const QString& detail) {
    // Both parts are plain text placed inside HTML, so both are escaped.
    ShowResults(QStringLiteral("<p class=\"keyword\">%1</p><pre>%2</pre>")
                    .arg(heading.toHtmlEscaped(), detail.toHtmlEscaped()));
}

void CheckPanel::ApplyTheme() {
    // The default style sheet does not restyle content already set, so the kept results are set
    // again.
    Risultati->document()->setDefaultStyleSheet(StyleSheet(CurrentTheme()));
    Risultati->setHtml(m_html);
}

}  // namespace tarvix
