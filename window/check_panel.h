#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace tarvix {

// The check's results beside the listing, a tab of the window's own while it is open: which
// suite, how far a check has gone, and its results as the suite library writes them. It holds
// no answer of its own: its buttons and links are passed on to the window.
class CheckPanel : public QWidget {
    Q_OBJECT

public:
    explicit CheckPanel(QWidget* parent = nullptr);

    void ShowSuite(const QString& path);
    // A check under way: done of total tests, or none yet when total is 0.
    void ShowRunning(std::size_t done, std::size_t total);
    // The results, or why there are none (HTML made by the suite library, or escaped here).
    void ShowResults(const QString& html);
    void ShowProblem(const QString& heading, const QString& detail);
    // The colours of the theme now in use.
    void ApplyTheme();

    QLabel* SuiteLabel = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* ScegliProve = nullptr;
    QPushButton* VerificaAncora = nullptr;
    QPushButton* Chiudi = nullptr;
    QTextBrowser* Risultati = nullptr;

signals:
    void TryTest(std::size_t index);
    void ChooseSuite();
    void CheckAgain();
    void CloseRequested();

protected:
    // Esc closes the panel, from wherever in it the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The results as given, styled again when the theme changes.
    QString m_html;
};

}  // namespace tarvix
