#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvix {

// The editor's search line: "Trova:", the text, previous and next, the case check box and a hint.
// Enter and Shift+Enter in the text ask for the next and the previous match; Escape closes the
// bar. The bar only asks; the editor searches.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget* parent = nullptr);

    QString Text() const;
    bool CaseSensitive() const;

    // Shows the bar with the focus in its text, all of it selected; a non-empty text replaces it.
    void Open(const QString& text);
    // "Non trovato" and the like, beside the check box; an empty hint clears it.
    void SetHint(const QString& hint);

signals:
    void nextRequested();
    void previousRequested();
    void textEdited(const QString& text);
    // Hidden by Escape or its close button: the editor takes the focus back.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Close();

    QLineEdit* m_text = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QLabel* m_hint = nullptr;
};

}  // namespace tarvix
