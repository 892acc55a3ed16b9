/*
 * Builds the About dialog's credits with its three link labels, and opens a link or file the way
 * the desktop does. A TLinkLabel click reaches one of the Label*Click slots, which passes a fixed
 * target to ShellOpen. ShellOpen turns the text into a URL with ShellTarget, refuses a local file
 * that does not exist, and hands the URL to m_opener. By default m_opener calls DesktopOpen, which
 * on Unix other than macOS runs xdg-open and reports a later failure through OpenFailed; SetOpener
 * swaps in another opener.
 */
#include "dialogs/aboutdlg.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>

#include "resources/glyphs.h"
#include "resources/theme.h"

namespace tarvix {

namespace {

// Placeholders on the reserved example domain until the project has addresses of its own.
const QString kMail = QStringLiteral("tarvix@example.org");
const QString kSite = QStringLiteral("https://example.org/tarvix");
const QString kLanguagePage = QStringLiteral("https://example.org/tarvix/linguaggio");

// Empty text gives an invalid QUrl, which ShellOpen refuses.
QUrl ShellTarget(const QString& target) {
    if (target.isEmpty()) {
        return {};
    }
    // StrictMode turns malformed text into an invalid URL, which then falls through to being read
    // as a file name.
    const QUrl url(target, QUrl::StrictMode);
    // A one-letter scheme is a drive letter, not a scheme.
    if (url.isValid() && url.scheme().size() > 1) {
        return url;
    }
    // Anything else is a file name relative to the current directory; "help.pdf", for example,
    // becomes a file URL for that directory's help.pdf.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(target));
}

// A positive wrapWidth makes the label a fixed-width, centred, wrapping block; zero leaves it on
// one line at its natural width.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int wrapWidth = 0) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (wrapWidth > 0) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFixedWidth(wrapWidth);
    }
    return label;
}

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    ShowInThemeBlue();
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::ShowInThemeBlue() {
    // Only the palette's window text colour changes, so the rest of the label keeps the palette it
    // inherited.
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(CurrentTheme().blue));
    setPalette(blue);
}

void TLinkLabel::showEvent(QShowEvent* event) {
    ShowInThemeBlue();  // the theme may have changed since the label was made
    QLabel::showEvent(event);
}

// Accepting the left press keeps it from passing on to the parent; the click itself is emitted
// only on the release.
void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the label, so pressing on it and then dragging off cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

TAbout::TAbout(QWidget* parent)
    : TDialogForm(parent), m_opener([this](const QUrl& url) { return DesktopOpen(url); }) {
    CreateWidgets();
    ConnectWidgets();
}

void TAbout::CreateWidgets() {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // The three wrapping labels get fixed widths and minimum heights so that their text breaks
    // into the designed number of lines.
    Label1 = NewLabel(Bevel1, "Label1",
                      QStringLiteral("Ambiente integrato Tarvix, realizzato dagli sviluppatori del "
                                     "progetto Tarvix, 2026."),
                      374);
    Label1->setMinimumHeight(36);
    Label7 = NewLabel(Bevel1, "Label7", QStringLiteral("mail:"));
    Label6 = new TLinkLabel(kMail, Bevel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label8 = NewLabel(Bevel1, "Label8", QStringLiteral("Sito Internet:"));
    Label2 = new TLinkLabel(kSite, Bevel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = NewLabel(Bevel1, "Label3",
                      QStringLiteral("L'assemblatore e il linguaggio Tarvix sono opera degli "
                                     "sviluppatori del progetto Tarvix."),
                      407);
    Label3->setMinimumHeight(32);
    Label4 = NewLabel(Bevel1, "Label4",
                      QStringLiteral("Il materiale relativo al linguaggio Tarvix, le note di "
                                     "copiright, il compilatore e altro ancora potete trovarli al "
                                     "seguente indirizzo:"),
                      534);
    Label4->setMinimumHeight(32);
    Label5 = new TLinkLabel(kLanguagePage, Bevel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label5->setFixedWidth(521);

    BitBtn1 = new QPushButton(OkGlyph(), QStringLiteral("Continua"), Bevel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFixedSize(95, 26);
    BitBtn1->setDefault(true);

    // The mail and site links share one row, kept centred by the stretches on both sides.
    auto* links = new QHBoxLayout;
    links->setSpacing(6);
    links->addStretch();
    links->addWidget(Label7);
    links->addWidget(Label6);
    links->addSpacing(48);
    links->addWidget(Label8);
    links->addWidget(Label2);
    links->addStretch();

    auto* credits = new QVBoxLayout(Bevel1);
    credits->setContentsMargins(13, 20, 13, 11);
    credits->setSpacing(0);
    credits->addWidget(Label1, 0, Qt::AlignHCenter);
    credits->addSpacing(4);
    credits->addLayout(links);
    credits->addSpacing(32);
    credits->addWidget(Label3, 0, Qt::AlignHCenter);
    credits->addSpacing(24);
    credits->addWidget(Label4, 0, Qt::AlignHCenter);
    credits->addSpacing(16);
    credits->addWidget(Label5, 0, Qt::AlignHCenter);
    credits->addStretch();
    credits->addWidget(BitBtn1, 0, Qt::AlignHCenter);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(4, 4, 4, 4);
    form->addWidget(Bevel1);

    // The dialog keeps its layout's size but never less than 571 by 304, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(571, 304)));
}

void TAbout::ConnectWidgets() {
    // Only Continua answers, with ResultOk; there is no cancel button, so Escape does nothing and
    // the close box answers ResultClosed.
    ConnectAnswerButtons(BitBtn1, nullptr);
    connect(Label2, &TLinkLabel::clicked, this, &TAbout::Label2Click);
    connect(Label5, &TLinkLabel::clicked, this, &TAbout::Label5Click);
    connect(Label6, &TLinkLabel::clicked, this, &TAbout::Label6Click);
}

void TAbout::SetOpener(Opener opener) {
    // An empty opener makes every later ShellOpen return false.
    m_opener = std::move(opener);
}

bool TAbout::ShellOpen(const QString& target) {
    const QUrl url = ShellTarget(target);
    // The checks run in order: an invalid URL or a missing opener fails first, then a local file
    // that does not exist, so in neither case is the opener called. Only after both does the
    // opener's own answer decide.
    if (!url.isValid() || !m_opener) {
        return false;
    }
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        return false;
    }
    return m_opener(url);
}

bool TAbout::DesktopOpen(const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices reports xdg-open started as opened; only xdg-open's exit status tells
    // that no program could open the file ("no method available").
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        // The process is parented to the dialog, and once it has finished it deletes itself
        // through deleteLater.
        auto* process = new QProcess(this);
        // xdg-open's error output goes to this program's stderr, and its standard output is
        // discarded.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        connect(process, &QProcess::finished, this,
                [this, process, url](int code, QProcess::ExitStatus status) {
                    if (status != QProcess::NormalExit || code != 0) {
                        emit OpenFailed(url);
                    }
                    process->deleteLater();
                });
        // A local file is passed as a path, anything else as the URL's text.
        process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
        // True here only means that xdg-open started; its outcome arrives later through finished.
        // If it cannot start, the process and its connection are deleted at once.
        if (process->waitForStarted()) {
            return true;
        }
        delete process;
        return false;
    }
#endif
    // On other platforms, or when xdg-open is not on the path, QDesktopServices gives the answer.
    return QDesktopServices::openUrl(url);
}

void TAbout::Label2Click() {
    // The result is not used, so a failed open shows nothing.
    ShellOpen(kSite);
}

void TAbout::Label5Click() {
    ShellOpen(kLanguagePage);
}

void TAbout::Label6Click() {
    // The mailto: prefix gives a scheme longer than one letter, so ShellTarget keeps the text as a
    // URL.
    ShellOpen(QStringLiteral("mailto:") + kMail);
}

}  // namespace tarvix
