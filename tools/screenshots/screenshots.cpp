// Takes the screenshots of the README and the manual from the real window: run it under an X
// server (xvfb-run) with the folder for the pictures as its argument.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <functional>
#include <memory>

#include "display/buffer_box.h"
#include "editor/recent_files.h"
#include "testing/modal_answers.h"
#include "window/program.h"

namespace {

using namespace tarvix;

void Settle(int ms = 300) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms) {
        QApplication::processEvents();
    }
}

// The screen where the window and any dialog over it stand, cut to the main window.
bool Shoot(const QWidget& window, const QString& path) {
    Settle();
    const QRect area = window.frameGeometry();
    const QPixmap shot =
        window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Calls act() on the next modal dialog, shooting first if a path is given.
void OnNextModal(std::function<void(QWidget*)> act) {
    WhenNextModal<QWidget>(std::move(act), 20);
}

void ChooseFile(const QString& path) {
    OnNextModal([path](QWidget* modal) { TypeFileName(modal, path); });
}

}  // namespace

int main(int argc, char* argv[]) {
    // A user of its own: no recent files or recovered text of whoever takes the pictures.
    QTemporaryDir user;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(user.filePath("data")));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvix"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvix-screenshots IMAGE_FOLDER EXAMPLES_FOLDER\n");
        return 1;
    }
    // Absolute: a compile makes the program's folder the current directory.
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const QDir examples(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    // The programs in a folder of their own; TARVIX_SCREENSHOT_FOLDER names one that looks like a
    // student's, since the window shows the file's path.
    QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("TARVIX_SCREENSHOT_FOLDER");
    const QDir work(chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen));
    if (!work.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(work.path()));
        return 1;
    }
    const QString source = work.filePath("somma.axx");
    QFile::remove(source);
    QFile::copy(examples.filePath("somma.axx"), source);
    const QString broken = work.filePath("errore.axx");
    {
        QFile file(broken);
        file.open(QIODevice::WriteOnly);
        file.write(
            "; un errore da correggere\r\n        LDI 1, R1\r\n        MOVE R1, R2\r\n"
            "        HALT\r\n");
    }

    const QString threeErrors = work.filePath("tre-errori.axx");
    {
        QFile file(threeErrors);
        file.open(QIODevice::WriteOnly);
        file.write(
            "; tre errori, segnati accanto alle loro righe\r\n        START INIZIO\r\n"
            "INIZIO: LDI 10, R1\r\nCICLO:  DEC R16\r\n        BNZ CICLO\r\n"
            "        MOVE R1, R2\r\n        JMP FINE\r\n        HALT\r\n");
    }

    const QString manyErrors = work.filePath("tanti-errori.axx");
    {
        QFile file(manyErrors);
        file.open(QIODevice::WriteOnly);
        file.write("; ogni MOVE va corretto in MOV\r\n");
        for (int line = 0; line < 20; ++line) {
            file.write("        MOVE R1, R2\r\n");
        }
        file.write("        HALT\r\n");
    }

    auto program = std::make_unique<TarvixProgram>();
    TMainForm& form = program->form;

    OnNextModal([&](QWidget* modal) {
        Shoot(form, out.filePath("startup-about.png"));
        static_cast<QDialog*>(modal)->done(1);
    });
    form.show();
    Settle(1500);

    // The file dialog, in Italian, where the student works.
    OnNextModal([&](QWidget* modal) {
        Shoot(form, out.filePath("file-dialog.png"));
        TypeFileName(modal, broken);
    });
    form.TBOpenClick();
    OnNextModal([&](QWidget* modal) {
        Shoot(form, out.filePath("compile-error.png"));
        static_cast<QDialog*>(modal)->done(1);
    });
    form.TBCompileClick();
    Settle();

    // Three errors marked in the gutter, one mark's message shown as the mouse rests on it.
    ChooseFile(threeErrors);
    form.TBOpenClick();
    OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->done(1); });
    form.TBCompileClick();
    Settle();
    for (const GutterRow& row : form.Memo->GutterRows()) {
        if (row.errorMark) {
            const QPoint at(form.Memo->Gutter()->width() / 2, row.top + row.height / 2);
            QHelpEvent rest(QEvent::ToolTip, at, form.Memo->Gutter()->mapToGlobal(at));
            QApplication::sendEvent(form.Memo->Gutter(), &rest);
            break;
        }
    }
    Shoot(form, out.filePath("editor-marks.png"));
    QToolTip::hideText();

    // Twenty errors: the message scrolls inside a dialog that fits the screen.
    ChooseFile(manyErrors);
    form.TBOpenClick();
    OnNextModal([&](QWidget* modal) {
        Shoot(*modal, out.filePath("long-message.png"));
        static_cast<QDialog*>(modal)->done(1);
    });
    form.TBCompileClick();
    Settle();

    ChooseFile(source);
    form.TBOpenClick();
    Shoot(form, out.filePath("editor.png"));

    form.TBCompileClick();
    form.Memo1->setPlainText(QString());
    for (int i = 0; i < 9; ++i) {
        form.TBPlaySingleClick();
    }
    Shoot(form, out.filePath("stepping.png"));

    // A breakpoint on the loop's branch, and a run that stops on it.
    const int branch = form.SelectedRow() + 4;
    form.GoToAddress(branch);
    form.BreakPointToggle1Click();
    form.ComboBox1->setCurrentIndex(7);
    form.TBPlayClick();
    QElapsedTimer wait;
    wait.start();
    while (form.Timer1->isActive() && wait.elapsed() < 5000) {
        QApplication::processEvents();
    }
    Shoot(form, out.filePath("breakpoint.png"));

    // Without the breakpoint, from the start to the halt.
    form.GoToAddress(branch);
    form.BreakPointToggle1Click();
    form.TBStopClick();
    form.TBPlayClick();
    wait.restart();
    while (form.Timer1->isActive() && wait.elapsed() < 10000) {
        QApplication::processEvents();
    }
    Shoot(form, out.filePath("running.png"));
    while (form.Timer1->isActive() && wait.elapsed() < 70000) {
        QApplication::processEvents();
    }
    if (form.Timer1->isActive()) {
        std::fprintf(stderr, "halted.png: the program had not halted after a minute\n");
    }
    Shoot(form, out.filePath("halted.png"));

    // At full speed from the start to the breakpoint on the loop's branch: the status bar says
    // where and why the run stopped.
    form.TBStopClick();
    form.Memo2->setPlainText(QString());
    form.GoToAddress(branch);
    form.BreakPointToggle1Click();
    form.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
    form.TBPlayClick();
    wait.restart();
    while (form.Timer1->isActive() && wait.elapsed() < 10000) {
        QApplication::processEvents();
    }
    Shoot(form, out.filePath("full-speed.png"));

    // Two steps on, then one back: the panel colours what the undo changed.
    form.TBPlaySingleClick();
    form.TBPlaySingleClick();
    form.TBStepBackClick();
    Shoot(form, out.filePath("step-back.png"));

    // The values by label beside the listing, after a few steps: what the last one wrote is red.
    form.Variabili1->trigger();
    for (int i = 0; i < 3; ++i) {
        form.TBPlaySingleClick();
    }
    Settle();
    Shoot(form, out.filePath("variables.png"));
    form.Variabili1->trigger();

    // The dark theme, on the source with the line at PC marked, then the system's again.
    const auto chooseTheme = [&form](const char* name) {
        for (QAction* action : form.Tema1->actions()) {
            if (action->objectName() == QLatin1String(name)) {
                action->trigger();
            }
        }
    };
    form.PageControl1->setCurrentIndex(0);
    chooseTheme("TemaScuro1");
    Settle();
    Shoot(form, out.filePath("dark.png"));
    chooseTheme("TemaSistema1");

    // "Verifica con le prove" on a suite beside the source: one test fails on the format of its
    // output, one is hidden.
    {
        const QString suite = work.filePath("prove.toml");
        QFile file(suite);
        file.open(QIODevice::WriteOnly);
        file.write(
            "title = \"Esercitazione 2: somma e prodotto\"\n\n"
            "[[test]]\nname = \"uscita\"\noutput = \"0037\\n008F\\n\"\npoints = 2\n\n"
            "[[test]]\nname = \"risultati nei registri\"\nexpect_registers = { R2 = 0x37, R5 = 0x8F }\n\n"
            "[[test]]\nname = \"in decimale\"\noutput = \"Somma: 55\\nProdotto: 143\\n\"\n"
            "feedback = \"Scrivete i due numeri in decimale, ciascuno dopo la sua parola.\"\n\n"
            "[[test]]\nname = \"nascosta\"\nhidden = true\noutput = \"0037\\n008F\\n\"\n");
        file.close();
        QSettings settings = UserSettings();
        settings.setValue("prove", QVariantMap{{QFileInfo(source).absolutePath(), suite}});
    }
    form.TBVerificaClick();
    for (QElapsedTimer waited; form.CheckRunning() && waited.elapsed() < 60000;) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Settle();
    Shoot(form, out.filePath("verifica.png"));
    form.CloseCheck();

    // For a projector: the whole window at 200%, on the source with the line at PC marked.
    form.PageControl1->setCurrentIndex(0);
    form.SetZoom(200);
    Shoot(form, out.filePath("zoom-200.png"));
    return 0;
}
