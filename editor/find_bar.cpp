/*
 * Builds the search bar as one row holding a label, the text field, the step buttons, the case
 * check box, a hint and a close button, and turns user input into signals that the editor acts on.
 * The buttons never take the focus, so stepping leaves the typing in the field. An event filter on
 * the field turns Enter into next and Shift+Enter into previous. Escape anywhere in the bar hides
 * it and emits closed.
 */
#include "editor/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tarvix {

namespace {

QToolButton* BarButton(const char* name, const QString& text, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);  // the focus stays in the text while stepping
    return button;
}

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName("FindBar");
    setAutoFillBackground(true);

    auto* label = new QLabel(QStringLiteral("Trova:"));
    m_text = new QLineEdit;
    m_text->setObjectName("FindText");
    m_text->setClearButtonEnabled(true);
    // The bar filters the field's own keys so that it sees Enter before the line edit does.
    m_text->installEventFilter(this);
    label->setBuddy(m_text);
    QToolButton* previous =
        BarButton("FindPrevious", QStringLiteral("▲"), QStringLiteral("Precedente (Maiusc+F3)"));
    QToolButton* next =
        BarButton("FindNext", QStringLiteral("▼"), QStringLiteral("Successivo (F3)"));
    m_caseSensitive = new QCheckBox(QStringLiteral("Maiuscole/minuscole"));
    m_caseSensitive->setObjectName("FindCaseSensitive");
    m_hint = new QLabel;
    m_hint->setObjectName("FindHint");
    // The hint takes what room is left and never squeezes the text field, which keeps room for
    // a word or two.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // About 14 average characters, the room that the hint's Ignored size policy cannot take away.
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 14);
    QToolButton* close =
        BarButton("FindClose", QStringLiteral("✕"), QStringLiteral("Chiudi (Esc)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_caseSensitive);
    layout->addWidget(m_hint, 1);
    layout->addWidget(close);

    connect(previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);
    connect(m_text, &QLineEdit::textEdited, this, &FindBar::textEdited);
    // A hint such as Non trovato describes the last search, so changing the case rule clears it.
    connect(m_caseSensitive, &QCheckBox::toggled, this, [this] { SetHint({}); });
}

QString FindBar::Text() const {
    return m_text->text();
}

bool FindBar::CaseSensitive() const {
    return m_caseSensitive->isChecked();
}

void FindBar::Open(const QString& text) {
    // An empty text keeps the previous search, so reopening the bar offers that search again,
    // selected.
    if (!text.isEmpty()) {
        m_text->setText(text);
    }
    SetHint({});
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::SetHint(const QString& hint) {
    m_hint->setText(hint);
    m_hint->setToolTip(hint);  // whole, where a narrow editor cuts the label
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                emit previousRequested();
            } else {
                emit nextRequested();
            }
            // Returning true consumes the key, so the line edit never handles that Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // Escape reaches the bar from any of its controls: none of them uses it.
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::Close() {
    // The bar is hidden first, so a slot on closed that moves the focus back finds the bar already
    // gone.
    hide();
    emit closed();
}

}  // namespace tarvix
