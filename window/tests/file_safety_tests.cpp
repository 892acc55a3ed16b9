// No file of the student's is lost or replaced without a yes: the current file, the save and open
// paths driven by keys through the real dialogs, "Salva con nome", a new text, recent folders, the
// recovery of unsaved text after a killed process, and a file changed by another program.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "editor/recent_files.h"
#include "window/tests/window_fixture.h"

namespace tarvix {

namespace {

// A dialog as the student meets it: the active window, its field with the focus. (Offscreen, no
// window manager activates it; an inactive file dialog keeps in its list the folders a typed path
// passes through, and accepts one of those.)
void Activate(QWidget* modal, QWidget* focus) {
    QApplication::setActiveWindow(modal);
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
}

// Types a name into the file dialog's name field and presses Enter, as a student does.
DialogScript::Step TypeAndEnter(const QString& path) {
    return [path](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(qobject_cast<QFileDialog*>(modal) != nullptr && name != nullptr);
        Activate(modal, name);
        name->clear();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

// A key pressed in the dialog, where its focus is.
DialogScript::Step Press(Qt::Key key) {
    return [key](QWidget* modal) {
        QApplication::setActiveWindow(modal);
        QTest::keyClick(modal->focusWidget() != nullptr ? modal->focusWidget() : modal, key);
    };
}

void PressCtrl(TMainForm& f, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    f.Memo->setFocus();
    QTest::keyClick(f.Memo, key, Qt::ControlModifier | more);
}

// Opens path through the file dialog, by keys.
void OpenByKeys(TMainForm& f, const QString& path) {
    DialogScript script({TypeAndEnter(path)});
    PressCtrl(f, Qt::Key_O);
    QVERIFY(script.Finished());
    QCOMPARE(f.CurrentFileName(), path);
}

// A file whose reading fails even for root: the kernel refuses to read page 0 of a process.
QString UnreadableFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("b.axx");
    QFile::link(QStringLiteral("/proc/self/mem"), path);
    return path;
}

// The child of killedWindowsTextComesBack: a window with unsaved typing, killed once the text
// was kept.
constexpr const char* kKilledChild = "--typing-child";

int RunKilledChild(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    // The parent's user folders, which the child inherits: no fixture that would choose its own.
    TarvixProgram program;
    TMainForm& f = program.form;
    bool aboutShown = false;
    AnswerNextModal<TAbout>([&aboutShown](TAbout* modal) {
        aboutShown = true;
        modal->done(ResultOk);
    });
    f.show();
    while (!aboutShown) {
        QTest::qWait(10);
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[2])).filePath("lavoro.axx");
    if (!WriteAll(path, "; lavoro\r\n")) {
        return 2;
    }
    OpenByKeys(f, path);
    QTest::keyClicks(f.Memo, "LDI 1, R1 ; non salvato");
    // Ready once the unsaved text is on disk; the parent kills the process then.
    while (QFileInfo(f.RecoveryPath()).size() == 0) {
        QTest::qWait(50);
    }
    std::printf("kept\n");
    std::fflush(stdout);
    for (;;) {
        QTest::qWait(1000);
    }
}

}  // namespace

class FileSafetyTest : public QObject {
    Q_OBJECT

public:
    explicit FileSafetyTest(QString program) : m_program(std::move(program)) {}

private slots:
    // A declined overwrite question leaves no name behind: the next Ctrl+S asks again instead of
    // writing over the file the student refused.
    void aDeclinedOverwriteIsNeverRepeatedSilently() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString prova = p->dir.filePath("prova.axx");
        const QString x = p->dir.filePath("x.axx");
        QVERIFY(WriteAll(x, "X ORIGINALE\r\n"));
        QTest::keyClicks(f.Memo, "PROVA");
        {
            DialogScript script({TypeAndEnter(prova)});
            PressCtrl(f, Qt::Key_S);
            QVERIFY(script.Finished());
        }
        QCOMPARE(ReadAll(prova), QByteArray("PROVA"));
        QFile::remove(prova);
        QTest::keyClicks(f.Memo, " ANCORA");
        {
            DialogScript script({TypeAndEnter(x), Press(Qt::Key_Escape)});
            PressCtrl(f, Qt::Key_S);
            QVERIFY(script.Finished());
            QVERIFY(script.Log().last().contains("Sovrascrivo il file?"));
        }
        {
            DialogScript script({DialogScript::Cancel()});
            PressCtrl(f, Qt::Key_S);
            QCOMPARE(script.Log(), QStringList{"QFileDialog"});
        }
        QCOMPARE(ReadAll(x), QByteArray("X ORIGINALE\r\n"));
        QVERIFY(f.Modified());
    }

    // A file that could not be read never becomes the file a save writes to.
    void aFileThatCouldNotBeReadIsNeverWritten() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString a = p->dir.filePath("a.axx");
        QVERIFY(WriteAll(a, "A\r\n"));
        const QString b = UnreadableFile(p->dir);
        OpenByKeys(f, a);
        {
            DialogScript script({TypeAndEnter(b), Press(Qt::Key_Return)});
            PressCtrl(f, Qt::Key_O);
            QVERIFY(script.Finished());
            QCOMPARE(script.Log().last(), QString("QMessageBox"));
        }
        QCOMPARE(f.CurrentFileName(), a);
        QTest::keyClicks(f.Memo, "EDIT ");
        DialogScript none({});
        PressCtrl(f, Qt::Key_S);
        QCOMPARE(none.Log(), QStringList());
        QCOMPARE(ReadAll(a), QByteArray("EDIT A\r\n"));
        QCOMPARE(QFileInfo(b).symLinkTarget(), QString("/proc/self/mem"));
    }

    // After a file was opened and closed, the save dialog of a new text starts with an empty name:
    // Enter and Enter again cannot pick the old file and confirm its replacement.
    void twoEntersNeverReplaceAFile() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString example = p->dir.filePath("y.axx");
        QVERIFY(WriteAll(example, "; esempio\r\n"));
        OpenByKeys(f, example);
        PressCtrl(f, Qt::Key_W);
        QTest::keyClicks(f.Memo, "NUOVO PROGRAMMA");
        QString nameShown = "not shown";
        QString folderShown;
        bool stillOpen = false;
        DialogScript script({[&](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            nameShown = name->text();
            folderShown = dialog->directory().absolutePath();
            Activate(dialog, name);
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClick(name, Qt::Key_Return);
            stillOpen = dialog->isVisible();
            dialog->reject();
        }});
        PressCtrl(f, Qt::Key_S);
        QCOMPARE(script.Log(), QStringList{"QFileDialog"});
        QCOMPARE(nameShown, QString());
        QCOMPARE(folderShown, p->dir.path());  // where the last file was
        QVERIFY(stillOpen);
        QCOMPARE(ReadAll(example), QByteArray("; esempio\r\n"));
        QVERIFY(f.Modified());
    }

    // "Salva con nome" writes the text under the new name, which becomes the current file; the
    // old file keeps what it had, and another existing file is replaced only on a yes.
    void saveAsMakesANewCurrentFile() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString first = p->dir.filePath("primo.axx");
        const QString copy = p->dir.filePath("copia.axx");
        const QString other = p->dir.filePath("altro.axx");
        QVERIFY(WriteAll(first, "PRIMO\r\n"));
        QVERIFY(WriteAll(other, "ALTRO\r\n"));
        OpenByKeys(f, first);
        QTest::keyClicks(f.Memo, "2 ");
        QString nameShown;
        {
            DialogScript script({TypeAndEnter(other), Press(Qt::Key_Escape)});
            PressCtrl(f, Qt::Key_S, Qt::ShiftModifier);
            QVERIFY(script.Finished());
            QVERIFY(script.Log().last().contains("Sovrascrivo il file?"));
        }
        QCOMPARE(ReadAll(other), QByteArray("ALTRO\r\n"));
        QCOMPARE(f.CurrentFileName(), first);
        {
            DialogScript script({[&nameShown, copy](QWidget* modal) {
                nameShown = modal->findChild<QLineEdit*>("fileNameEdit")->text();
                TypeAndEnter(copy)(modal);
            }});
            // The editor's context menu has the command too, with its keys.
            QMenu* menu = f.PopupMenu2;
            QAction* saveAs = menu->findChild<QAction*>("Salvaconnome1");
            QVERIFY(saveAs != nullptr);
            QCOMPARE(saveAs->shortcut(), QKeySequence("Ctrl+Shift+S"));
            saveAs->trigger();
            QVERIFY(script.Finished());
        }
        QCOMPARE(nameShown, QString("primo.axx"));
        QCOMPARE(ReadAll(copy), QByteArray("2 PRIMO\r\n"));
        QCOMPARE(ReadAll(first), QByteArray("PRIMO\r\n"));
        QCOMPARE(f.CurrentFileName(), copy);
        QCOMPARE(f.StatusText->text(), " Filename: " + QDir::toNativeSeparators(copy));
        QVERIFY(!f.Modified());
    }

    // Ctrl+N is the close command: the same question, then an empty editor.
    void ctrlNAsksAsCloseDoes() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QTest::keyClicks(f.Memo, "LAVORO");
        {
            DialogScript script({Press(Qt::Key_Escape)});
            PressCtrl(f, Qt::Key_N);
            QVERIFY(script.Log().last().contains("verranno perse"));
        }
        QCOMPARE(f.Memo->toPlainText(), QString("LAVORO"));
        {
            DialogScript script({Press(Qt::Key_Return)});
            PressCtrl(f, Qt::Key_N);
            QVERIFY(script.Finished());
        }
        QCOMPARE(f.Memo->toPlainText(), QString());
        QVERIFY(!f.Modified());
        QVERIFY(!f.TBClose->isEnabled());
    }

    void undoBackToTheSavedTextClearsTheMark() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString path = p->dir.filePath("u.axx");
        QVERIFY(WriteAll(path, "HALT\r\n"));
        OpenByKeys(f, path);
        QTest::keyClicks(f.Memo, "AB");
        QVERIFY(f.Modified());
        PressCtrl(f, Qt::Key_Z);
        QCOMPARE(f.Memo->toPlainText(), QString("HALT\n"));
        QVERIFY(!f.Modified());
        QVERIFY(!f.TBSave->isEnabled());
        PressCtrl(f, Qt::Key_Y);
        QVERIFY(f.Modified());
        QVERIFY(f.TBSave->isEnabled());
        // Past a save, the saved text is the one an undo comes back to.
        PressCtrl(f, Qt::Key_S);
        QVERIFY(!f.Modified());
        PressCtrl(f, Qt::Key_Z);
        QVERIFY(f.Modified());
        PressCtrl(f, Qt::Key_Y);
        QVERIFY(!f.Modified());
    }

    // The Open dialog lists the folders of the files used last, also in a later run.
    void recentFoldersAreOfferedInTheOpenDialog() {
        QTemporaryDir work;
        QDir(work.path()).mkpath("esercizi");
        const QString path = work.filePath("esercizi/primo.axx");
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(WriteAll(path, "HALT\r\n"));
        {
            auto p = std::make_unique<Program>();
            OpenByKeys(p->form, path);
            p->form.TBCloseClick();
        }
        QCOMPARE(RecentFiles().value(0), QFileInfo(path).absoluteFilePath());
        // The next run, on the same user's settings.
        auto p = std::make_unique<Program>(UserData::Kept);
        QStringList history;
        QList<QUrl> places;
        QString shownIn;
        DialogScript script({[&](QWidget* modal) {
            auto* dialog = static_cast<QFileDialog*>(modal);
            history = dialog->history();
            places = dialog->sidebarUrls();
            shownIn = dialog->directory().absolutePath();
            dialog->reject();
        }});
        PressCtrl(p->form, Qt::Key_O);
        QVERIFY(script.Finished());
        QVERIFY2(history.contains(folder), qPrintable(history.join('|')));
        QVERIFY(places.contains(QUrl::fromLocalFile(folder)));
        QCOMPARE(shownIn, folder);
    }

    // Kill a window that has unsaved typing: the next start offers the text back, with its file's
    // name and marked modified; the offer comes once.
    void killedWindowsTextComesBack() {
        UseTestUserFolders();
        QDir(RecoveryFolder()).removeRecursively();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QTemporaryDir work;
        child.start(m_program, {kKilledChild, work.path()});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("kept"));
        child.kill();  // SIGKILL: no clean exit, no close handler
        QVERIFY(child.waitForFinished());

        QString question;
        AnswerNextModal<TDlgMsg>([&question](TDlgMsg* modal) {
            question = modal->LaMsg->text();
            QTest::keyClick(modal, Qt::Key_Return);
        });
        auto p = std::make_unique<Program>(UserData::Kept);
        TMainForm& f = p->form;
        QTRY_VERIFY(!question.isEmpty());
        QVERIFY2(question.contains("Recupero il testo non salvato?"), qPrintable(question));
        QVERIFY2(question.contains("lavoro.axx"), qPrintable(question));
        QCOMPARE(f.Memo->toPlainText(), QString("LDI 1, R1 ; non salvato; lavoro\n"));
        QVERIFY(f.Modified());
        QVERIFY(f.TBSave->isEnabled());
        QCOMPARE(QFileInfo(f.CurrentFileName()).fileName(), QString("lavoro.axx"));
        QVERIFY(f.StatusText->text().endsWith("lavoro.axx"));

        PressCtrl(f, Qt::Key_S);
        QVERIFY(!f.Modified());
        QCOMPARE(ReadAll(f.CurrentFileName()), QByteArray("LDI 1, R1 ; non salvato; lavoro\r\n"));
        // Saved: nothing left to offer at the next start.
        QVERIFY(!QFile::exists(f.RecoveryPath()));
        QCOMPARE(QDir(RecoveryFolder()).entryList({"*.json"}), QStringList());
    }

    // Declining the offer discards the text; a clean close that discards removes it too; two
    // windows at once keep their texts apart.
    void recoveryFilesFollowTheUnsavedText() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QTest::keyClicks(f.Memo, "PRIMA FINESTRA");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.RecoveryPath()), 5000);
        auto second = std::make_unique<Program>(UserData::Kept);
        QTest::keyClicks(second->form.Memo, "SECONDA");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second->form.RecoveryPath()), 5000);
        QVERIFY(second->form.RecoveryPath() != f.RecoveryPath());
        QVERIFY(ReadAll(f.RecoveryPath()).contains("PRIMA FINESTRA"));
        QVERIFY(ReadAll(second->form.RecoveryPath()).contains("SECONDA"));

        // Discarded by a close: gone.
        {
            DialogScript script({DialogScript::Answer(ResultOk)});
            second->form.TBCloseClick();
        }
        QVERIFY(!QFile::exists(second->form.RecoveryPath()));
        // Discarded by closing the window.
        QTest::keyClicks(second->form.Memo, "ANCORA");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second->form.RecoveryPath()), 5000);
        {
            DialogScript script({DialogScript::Answer(ResultOk)});
            QVERIFY(second->form.close());
        }
        QVERIFY(!QFile::exists(second->form.RecoveryPath()));
        second.reset();

        // The first window ends without being closed, as in a crash: its text stays on disk, and
        // the offer declined at the next start discards it.
        const QString left = f.RecoveryPath();
        p.reset();
        QVERIFY(QFile::exists(left));
        AnswerNextModal<TDlgMsg>([](TDlgMsg* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        auto after = std::make_unique<Program>(UserData::Kept);
        QTRY_VERIFY(!QFile::exists(left));
        QCOMPARE(after->form.Memo->toPlainText(), QString());
        QVERIFY(!after->form.Modified());
    }

    // A file changed by another program: without unsaved changes it is reloaded; with them the
    // student chooses, and a reload can be undone.
    void aFileChangedOnDiskIsNoticed_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");  // to the question; 0: no question
        QTest::addColumn<QString>("editorAfter");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::newRow("unmodified: reloaded") << false << 0 << "NUOVO\n" << false;
        QTest::newRow("modified, reload") << true << int(ResultOk) << "NUOVO\n" << false;
        QTest::newRow("modified, keep") << true << int(ResultCancel) << "MIO VECCHIO\n" << true;
    }
    void aFileChangedOnDiskIsNoticed() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QString, editorAfter);
        QFETCH(bool, modifiedAfter);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString path = p->dir.filePath("disco.axx");
        QVERIFY(WriteAll(path, "VECCHIO\r\n"));
        OpenByKeys(f, path);
        if (modified) {
            QTest::keyClicks(f.Memo, "MIO ");
        }
        ChangeElsewhere(path, "NUOVO\r\n");
        std::vector<DialogScript::Step> steps;
        if (answer != 0) {
            steps.push_back(DialogScript::Answer(answer));
        }
        DialogScript script(steps);
        // The window comes back from the other program.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&f);
        if (answer != 0) {
            QTRY_COMPARE(script.Log().size(), steps.size());
        }
        QTRY_COMPARE(f.Memo->toPlainText(), editorAfter);
        QCOMPARE(script.Log().size(), steps.size());
        if (answer != 0) {
            QVERIFY(script.Log()[0].contains("modificato da un altro programma"));
        }
        QCOMPARE(f.Modified(), modifiedAfter);
        // Asked once: coming back again with nothing new asks nothing more.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&f);
        QCoreApplication::processEvents();
        QCOMPARE(script.Log().size(), steps.size());
        if (modified && answer == ResultOk) {
            PressCtrl(f, Qt::Key_Z);
            QCOMPARE(f.Memo->toPlainText(), QString("MIO VECCHIO\n"));
        }
    }

    // The compile looks first: the assembler must read what the editor shows, or error marks
    // would land on lines the student cannot see.
    void aCompileReloadsAFileChangedOnDisk() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(p->dir.filePath("no assembler") + "/");
        const QString path = p->dir.filePath("c.axx");
        QVERIFY(WriteAll(path, "VECCHIO\r\n"));
        OpenByKeys(f, path);
        ChangeElsewhere(path, "NUOVO\r\n");
        DialogScript script({DialogScript::Answer(ResultOk)});  // the compile's own failure
        f.TBCompileClick();
        QCOMPARE(f.Memo->toPlainText(), QString("NUOVO\n"));
        QVERIFY(!f.Modified());
    }

private:
    static void ChangeElsewhere(const QString& path, const QByteArray& bytes) {
        QVERIFY(WriteAll(path, bytes));
        // Another time stamp, even on a file system that keeps whole seconds.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    }

    QString m_program;
};

}  // namespace tarvix

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], tarvix::kKilledChild) == 0) {
        return tarvix::RunKilledChild(argc, argv);
    }
    QApplication app(argc, argv);
    tarvix::FileSafetyTest test(QCoreApplication::applicationFilePath());
    return QTest::qExec(&test, argc, argv);
}

#include "file_safety_tests.moc"
