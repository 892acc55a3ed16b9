#pragma once

#include <QLabel>
#include <QUrl>

#include <functional>

#include "dialogs/dialogform.h"

class QFrame;
class QPushButton;

namespace tarvix {

// A blue label with the hand pointer that reports a left click.
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowInThemeBlue();
};

// The credits with three links. It also lends ShellOpen to the main window's help button.
class TAbout : public TDialogForm {
    Q_OBJECT

public:
    // Hands a URL to the desktop; true when it was accepted.
    using Opener = std::function<bool(const QUrl&)>;

    explicit TAbout(QWidget* parent = nullptr);

    // Opens a document or link the way the desktop does. A relative file name is resolved against
    // the current directory; a text with a scheme ("https:", "mailto:") is a URL. Returns false
    // when the file does not exist or the desktop refused; shows nothing either way.
    bool ShellOpen(const QString& target);

    // Replaces the desktop opener (DesktopOpen), so tests launch nothing.
    void SetOpener(Opener opener);

    // Hands url to the desktop's opener. Where that is xdg-open, which starts fine and fails
    // afterwards when no program takes the file, the failure comes later as OpenFailed.
    bool DesktopOpen(const QUrl& url);

signals:
    // An opener that had started could not open url after all.
    void OpenFailed(const QUrl& url);

public:
    void Label2Click();
    void Label5Click();
    void Label6Click();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    TLinkLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    TLinkLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    TLinkLabel* Label5 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    void CreateWidgets();
    void ConnectWidgets();

    Opener m_opener;
};

}  // namespace tarvix
