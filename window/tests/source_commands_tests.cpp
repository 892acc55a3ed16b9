// The source file commands, the compile and the string insertion, driven through the real window
// with every dialog answered by the test.
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <map>

#include "compile/error_marks.h"
#include "dialogs/dlgvalueinput.h"
#include "display/register_panel.h"
#include "window/label_values_view.h"
#include "window/tests/window_fixture.h"

namespace tarvix {

namespace {

// Prints the "Ciao" string with OUTB one byte at a time until the BYTE 0 after it, then halts.
// START MAIN skips the data, so execution begins past address 0. The lines end in CRLF, as in a
// file saved by the window.
const QByteArray kHello =
    "; Ciao\r\n"
    "START MAIN\r\n"
    "TEXT:   STRING \"Ciao\"\r\n"
    "        BYTE 0\r\n"
    "MAIN:   LDI TEXT, R1\r\n"
    "LOOP:   LDB (R1), R2\r\n"
    "        BZ END\r\n"
    "        OUTB R2\r\n"
    "        INC R1\r\n"
    "        BR LOOP\r\n"
    "END:    HALT\r\n";

}  // namespace

// Each slot builds its own Program fixture and reaches the window through p->form, the machine
// through p->state and files through the temporary p->dir. A DialogScript answers the modal
// dialogs that appear while it is in scope, in order. The tests read its Log() for the texts shown
// and check Finished() after the command.
class SourceCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Typing alone enables Save, Close and Compile, but single step stays off because nothing has
    // been compiled yet.
    void typingMarksTheSourceModified() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QTest::keyClicks(f.Memo, "LDI 1, R1");
        QVERIFY(f.Modified());
        for (QToolButton* on : {f.TBSave, f.TBClose, f.TBCompile}) {
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        }
        QVERIFY(!f.TBPlaySingle->isEnabled());
    }

    void openConvertsLineEndsAndSaveRoundTripsEveryByte() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QByteArray bytes;
        // Every byte value from 1 to 255 except CR and LF, so the file covers the whole Latin-1
        // range. Only byte 0 is left out.
        for (int b = 1; b < 256; ++b) {
            if (b != '\r' && b != '\n') {
                bytes += char(b);
            }
        }
        const QString path = p->dir.filePath("bytes.axx");
        // Three different line ends follow: a lone LF, a lone CR and a CRLF.
        QVERIFY(WriteAll(path, bytes + "\nsecond\rthird\r\n"));
        {
            DialogScript script({DialogScript::Choose(path)});
            f.TBOpenClick();
            QVERIFY(script.Finished());
        }
        // The status bar shows the name with a leading space and native separators.
        QCOMPARE(f.StatusText->text(), " Filename: " + QDir::toNativeSeparators(path));
        QCOMPARE(f.CurrentFileName(), path);
        QVERIFY(!f.Modified());
        QVERIFY(!f.TBSave->isEnabled());
        QVERIFY(f.TBClose->isEnabled());
        QVERIFY(f.TBCompile->isEnabled());

        // Save right after opening writes back, without any dialog.
        f.TBSaveClick();
        // All three line ends come back as CRLF and every other byte is unchanged. Saving an
        // unmodified, named text asks nothing.
        QCOMPARE(ReadAll(path), bytes + "\r\nsecond\r\nthird\r\n");
    }

    // Each row: a command on a modified text, the answers given to the dialogs it shows, and what
    // must hold afterwards. Answers: "1" Conferma or "3" Annulla to the question, "choose" picks
    // second.axx in the file dialog, "cancel" cancels it.
    void questionsAndTheirAnswers_data() {
        // Each answer is consumed by one dialog, so a row with two answers expects exactly two
        // dialogs.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("named");  // the text came from first.axx
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::addColumn<QByteArray>("firstFileAfter");
        QTest::addColumn<QString>("editorAfter");
        QTest::addColumn<QString>("currentFileAfter");  // the name in the status bar
        QTest::addColumn<bool>("sourceCommandsAfter");  // close and compile enabled

        // Rows that expect first.axx to keep its opening content use this. In the confirmed open,
        // first.axx instead receives the edited "XNOP1" with CRLF, and second.axx's text is loaded
        // with its line end turned into "\n".
        const QByteArray untouched = "NOP1\r\n";
        // Open with unsaved changes of a named source: "Conferma" writes it back, then opens.
        QTest::newRow("open, named, confirm") << "open" << true << QStringList{"1", "choose"}
                                              << false << QByteArray("XNOP1\r\n") << "SECOND\n"
                                              << "second.axx" << true;
        // Answering 3 cancels the command: the text stays modified and keeps its name, and nothing
        // is written.
        QTest::newRow("open, declined")
            << "open" << true << QStringList{"3"} << true << untouched << "XNOP1\n"
            << "first.axx" << true;
        // Unnamed: the save dialog comes first; cancelling it stops the open.
        QTest::newRow("open, unnamed, cancel save")
            << "open" << false << QStringList{"1", "cancel"} << true << untouched << "X"
            << "" << true;
        // A declined close keeps everything, including the name in the status bar.
        QTest::newRow("close, declined")
            << "close" << true << QStringList{"3"} << true << untouched << "XNOP1\n"
            << "first.axx" << true;
        // Here Conferma closes without writing. first.axx keeps "NOP1", the editor empties, the
        // name goes, and Close and Compile are disabled.
        QTest::newRow("close, confirmed")
            << "close" << true << QStringList{"1"} << false << untouched << ""
            << "" << false;
        // A cancelled save dialog writes nothing and asks nothing more.
        QTest::newRow("save, unnamed, cancel")
            << "save" << false << QStringList{"cancel"} << true << untouched << "X"
            << "" << true;
    }
    void questionsAndTheirAnswers() {
        QFETCH(QString, command);
        QFETCH(bool, named);
        QFETCH(QStringList, answers);
        QFETCH(bool, modifiedAfter);
        QFETCH(QByteArray, firstFileAfter);
        QFETCH(QString, editorAfter);
        QFETCH(QString, currentFileAfter);
        QFETCH(bool, sourceCommandsAfter);

        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString first = p->dir.filePath("first.axx");
        const QString second = p->dir.filePath("second.axx");
        QVERIFY(WriteAll(first, "NOP1\r\n"));
        QVERIFY(WriteAll(second, "SECOND\r\n"));
        // Rows with a name open first.axx first; that script ends with the if block.
        if (named) {
            DialogScript open({DialogScript::Choose(first)});
            f.TBOpenClick();
        }
        // The caret sits at the start of the opened text, so the X goes in front: "XNOP1".
        QTest::keyClicks(f.Memo, "X");
        QVERIFY(f.Modified());

        // "choose" picks second.axx, "cancel" cancels the file dialog, and any other word is a
        // numeric answer to the question.
        std::vector<DialogScript::Step> steps;
        for (const QString& answer : answers) {
            steps.push_back(answer == "choose"   ? DialogScript::Choose(second)
                            : answer == "cancel" ? DialogScript::Cancel()
                                                 : DialogScript::Answer(answer.toInt()));
        }
        DialogScript script(steps);
        // The row's command names a member function. at() throws for a name missing from the map
        // instead of calling nothing.
        const std::map<QString, void (TMainForm::*)()> commands = {
            {"open", &TMainForm::TBOpenClick},
            {"close", &TMainForm::TBCloseClick},
            {"save", &TMainForm::TBSaveClick}};
        (f.*commands.at(command))();

        // As many dialogs as answers were shown; none was left unanswered and no extra one
        // appeared.
        QCOMPARE(script.Log().size(), answers.size());
        QVERIFY(script.Finished());
        QCOMPARE(f.Modified(), modifiedAfter);
        QCOMPARE(f.TBSave->isEnabled(), modifiedAfter);
        QCOMPARE(ReadAll(first), firstFileAfter);
        QCOMPARE(f.Memo->toPlainText(), editorAfter);
        // Compared by file name only. An empty name also means an empty status bar.
        QCOMPARE(QFileInfo(f.CurrentFileName()).fileName(), currentFileAfter);
        QCOMPARE(f.StatusText->text().isEmpty(), currentFileAfter.isEmpty());
        QCOMPARE(f.TBClose->isEnabled(), sourceCommandsAfter);
        QCOMPARE(f.TBCompile->isEnabled(), sourceCommandsAfter);
    }

    // A text with no name is saved over an existing file: after the file is chosen, the overwrite
    // question follows.
    void saveOfANewTextOverAnExistingFileAsks() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString existing = p->dir.filePath("existing.axx");
        QVERIFY(WriteAll(existing, "OLD\r\n"));
        QTest::keyClicks(f.Memo, "NEW");
        {
            DialogScript script({DialogScript::Choose(existing), DialogScript::Answer(3)});
            f.TBSaveClick();
            // Answer 3 refuses the overwrite: the file keeps "OLD" and the text stays modified.
            QVERIFY(script.Log().last().contains("Sovrascrivo il file?"));
        }
        QCOMPARE(ReadAll(existing), QByteArray("OLD\r\n"));
        QVERIFY(f.Modified());
        {
            DialogScript script({DialogScript::Choose(existing), DialogScript::Answer(1)});
            f.TBSaveClick();
        }
        // Answer 1 overwrites. The saved text is "NEW" with no line end, since none was typed.
        QCOMPARE(ReadAll(existing), QByteArray("NEW"));
        QVERIFY(!f.Modified());
    }

    void afterACloseTheOldFileIsNotOverwrittenSilently() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString first = p->dir.filePath("first.axx");
        QVERIFY(WriteAll(first, "FIRST\r\n"));
        {
            DialogScript open({DialogScript::Choose(first)});
            f.TBOpenClick();
        }
        // After the close the text has no name, so a later save cannot fall back to first.axx.
        f.TBCloseClick();
        QTest::keyClicks(f.Memo, "OTHER WORK");
        // Open asks to save; the text has no name, so the save dialog comes, and cancelling it
        // stops everything: first.axx keeps its content.
        DialogScript script({DialogScript::Answer(1), DialogScript::Cancel()});
        f.TBOpenClick();
        QVERIFY(script.Finished());
        // Exactly two dialogs were shown, the question and the save dialog, and nothing was
        // written after the cancel.
        QCOMPARE(script.Log().size(), 2);
        QCOMPARE(ReadAll(first), QByteArray("FIRST\r\n"));
        QVERIFY(f.Modified());
    }

    // The source's own file deleted meanwhile: saving must not put the text over another file
    // that the student picks without asking first.
    void saveOverAnotherFileAsksEvenWhenTheSourceIsGone() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString mine = p->dir.filePath("mine.axx");
        const QString other = p->dir.filePath("other.axx");
        QVERIFY(WriteAll(mine, "MINE\r\n"));
        QVERIFY(WriteAll(other, "OTHER\r\n"));
        {
            DialogScript open({DialogScript::Choose(mine)});
            f.TBOpenClick();
        }
        // The source's own file is removed after opening. Saving then shows the file dialog, and
        // choosing other.axx, which exists, must still bring the overwrite question.
        QFile::remove(mine);
        QTest::keyClicks(f.Memo, "X");
        DialogScript script({DialogScript::Choose(other), DialogScript::Answer(ResultCancel)});
        f.TBSaveClick();
        QVERIFY(script.Finished());
        QVERIFY(script.Log().last().contains("Sovrascrivo il file?"));
        // ResultCancel refuses the overwrite, so other.axx keeps its content and the text stays
        // modified.
        QCOMPARE(ReadAll(other), QByteArray("OTHER\r\n"));
        QVERIFY(f.Modified());
    }

    // A text never saved is compiled only once it is saved: the assembler would otherwise read
    // whatever file the dialog last named.
    void compileOfAnUnsavedTextStopsWhenTheSaveDoesNot_data() {
        QTest::addColumn<bool>("earlierFile");  // a file was opened and closed before
        QTest::newRow("first text") << false;
        QTest::newRow("after a closed file") << true;
    }
    void compileOfAnUnsavedTextStopsWhenTheSaveDoesNot() {
        // In the second row a file was opened and closed before, so its name exists but must not
        // be compiled in place of the new text.
        QFETCH(bool, earlierFile);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        if (earlierFile) {
            const QString old = p->dir.filePath("old.axx");
            QVERIFY(WriteAll(old, kHello));
            DialogScript open({DialogScript::Choose(old)});
            f.TBOpenClick();
            f.TBCloseClick();
        }
        QTest::keyClicks(f.Memo, "HALT");
        // The save dialog is cancelled, then the message saying the text must be saved is
        // acknowledged.
        DialogScript script({DialogScript::Cancel(), DialogScript::Answer(ResultOk)});
        f.TBCompileClick();
        QVERIFY(script.Finished());
        QCOMPARE(script.Log().size(), 2);
        QVERIFY(script.Log()[1].contains("deve essere salvato"));
        QVERIFY(!f.TBPlaySingle->isEnabled());
        // The window stays on the editor page (index 0) and nothing is loaded, so single step
        // stays off.
        QCOMPARE(f.PageControl1->currentIndex(), 0);
        QVERIFY(f.Modified());
    }

    // F10 runs a CALL to its return, Shift+F10 out of a subroutine, F4 to the listing's row or to
    // the editor's line; at full speed whatever the speed box says, and step back undoes them.
    void runsTowardAGoal() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("calls.axx");
        // From the asserts below: the CALL is at 4, DOPO at 8, HALT at 0x0A and RET at 0x12,
        // inside SOMMA.
        QVERIFY(WriteAll(source,
                         "        LDI     3, R1\r\n"
                         "        CALL    SOMMA\r\n"
                         "DOPO:   INC     R5\r\n"
                         "        HALT\r\n"
                         "SOMMA:  INC     R2\r\n"
                         "        DEC     R1\r\n"
                         "        BNZ     SOMMA\r\n"
                         "        RET\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        f.TBCompileClick();
        QVERIFY(f.TBPlaySingle->isEnabled());
        QCOMPARE(f.ComboBox1->currentIndex(), 0);  // "2 sec": the goal runs go at full speed
        // The goal runs go through Timer1, so each wait polls until it stops, for up to five
        // seconds.
        const auto waitForPause = [&f] { QTRY_VERIFY_WITH_TIMEOUT(!f.Timer1->isActive(), 5000); };

        QTest::keyClick(f.LBMemo, Qt::Key_F10);  // LDI: a plain step
        // F10 on a plain instruction is a single step: LDI at 0, so PC moves to 4.
        QCOMPARE(p->state.PC, 4);
        QTest::keyClick(f.LBMemo, Qt::Key_F10);  // CALL SOMMA, three times round its loop
        waitForPause();
        QCOMPARE(p->state.PC, 8);
        // R1 starts at 3, so SOMMA's loop goes round three times, leaving R2 = 3 and PC at DOPO,
        // 8.
        QCOMPARE(p->state.R[2], 3);
        QCOMPARE(f.StatusRun->text(), RunText("In pausa a 0008", p->session.Executed()));

        f.TBStepBackClick();  // the RET undone: back in SOMMA
        // Undoing RET puts PC back on it, at 0x12.
        QCOMPARE(p->state.PC, 0x12);
        f.TBStepBackClick();
        // After undoing BNZ and DEC, PC is back on the DEC with R1 at 1. Shift+F10 then runs DEC,
        // falls through BNZ and returns to 8.
        f.TBStepBackClick();  // BNZ, DEC: in the loop's last round
        QTest::keyClick(f.LBMemo, Qt::Key_F10, Qt::ShiftModifier);
        waitForPause();
        QCOMPARE(p->state.PC, 8);

        f.TBStopClick();
        // After the stop, F4 from the start runs through the whole call and the INC R5 and pauses
        // on HALT at 0x0A, so R5 is 1.
        f.GoToAddress(0x0A);  // HALT's row
        QTest::keyClick(f.LBMemo, Qt::Key_F4);
        waitForPause();
        QCOMPARE(p->state.PC, 0x0A);
        QCOMPARE(p->state.R[5], 1);

        // From the editor: the line's address through the listing-source alignment.
        f.TBStopClick();
        f.PageControl1->setCurrentIndex(0);
        f.Memo->setFocus();
        // Block 2 is the editor's third line, DOPO: INC R5, whose address is 8.
        QTextCursor line(f.Memo->document()->findBlockByNumber(2));  // DOPO: INC R5
        f.Memo->setTextCursor(line);
        QTest::keyClick(f.Memo, Qt::Key_F4);
        waitForPause();
        QCOMPARE(p->state.PC, 8);
    }

    // A double-click on a register's value or a listing row asks for a value: a good one is set
    // and marked, step back undoes it; a bad one is reported and changes nothing. The list of
    // values shows the labels and what a step wrote there.
    void editsValuesByHandAndListsThemByLabel() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("valori.axx");
        // CONTO is a WORD at 0, so VIA starts at 2.
        QVERIFY(WriteAll(source,
                         "        START   VIA\r\n"
                         "CONTO:  WORD    0\r\n"
                         "VIA:    LDI     41, R1\r\n"
                         "        ST      R1, CONTO\r\n"
                         "        HALT\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        f.TBCompileClick();
        QVERIFY(f.TBPlaySingle->isEnabled());
        QVERIFY(!f.DockVariabili->isVisible());
        // Ctrl+Shift+L shows the dock with the list of values.
        QTest::keyClick(f.LBMemo, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.DockVariabili->isVisible());
        // The list holds one row per label, CONTO then VIA. Column 1 holds the address, so VIA
        // shows 0002.
        QCOMPARE(f.Variabili->rowCount(), 2);
        QCOMPARE(f.Variabili->item(0, 0)->text(), QStringLiteral("CONTO"));
        QCOMPARE(f.Variabili->item(1, 1)->text(), QStringLiteral("0002"));

        // Builds a handler for the value dialog that types the text into Edit1 and clicks BitBtn1.
        const auto type = [](const QString& text) {
            return [text](QWidget* modal) {
                auto* dialog = static_cast<TValueInput*>(modal);
                dialog->Edit1->setText(text);
                dialog->BitBtn1->click();
            };
        };
        const auto doubleClick = [](QWidget* widget, QPoint at) {
            QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        };
        // The panel label named LaEx3 shows R3; its centre is the point that gets double-clicked.
        const QLabel* r3 = f.Panel->findChild<QLabel*>("LaEx3");
        QString offered;
        {
            DialogScript script({[&offered, type](QWidget* modal) {
                offered = static_cast<TValueInput*>(modal)->Edit1->text();
                // The dialog offers R3's current value as four hex digits. A leading space and
                // lower-case hex are still accepted, so R3 becomes 0xFFFF.
                type(" ffff")(modal);
            }});
            doubleClick(f.Panel, r3->geometry().center());
            QVERIFY(script.Finished());
        }
        QCOMPARE(offered, QStringLiteral("0000"));
        QCOMPARE(p->state.R[3], 0xFFFF);
        QVERIFY(r3->text().startsWith("FFFF"));
        // The edited register is shown in red. Step back is enabled, so the edit went into the
        // history.
        QCOMPARE(r3->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(f.TBStepBack->isEnabled());

        // A byte of CONTO's row, then a value that is not one.
        f.GoToAddress(0);
        const QModelIndex conto = f.LBMemo->model()->index(0, 0);
        {
            DialogScript script({type("7F")});
            // A click at x 40 on CONTO's row, then a double-click at the same point, edits the
            // byte at address 0.
            const QPoint at(40, f.LBMemo->visualRect(conto).center().y());
            QTest::mouseClick(f.LBMemo->viewport(), Qt::LeftButton, {}, at);
            doubleClick(f.LBMemo->viewport(), at);
            QVERIFY(script.Finished());
        }
        QCOMPARE(p->state.Memory[0], 0x7F);
        // Column 2 of CONTO's row shows the new byte, 7F, in red.
        QCOMPARE(f.Variabili->item(0, 2)->text(), QStringLiteral("7F"));
        QCOMPARE(f.Variabili->item(0, 2)->foreground().color(), QColor(255, 0, 0));
        // The texts are the table's, filled in one pass: a '%' typed stays as typed.
        QFile file(QStringLiteral(TARVIX_TEXTS_JSON));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject messages =
            QJsonDocument::fromJson(file.readAll()).object()["messages"].toObject();
        QString asked;
        QString reported;
        {
            DialogScript script({[&asked, type](QWidget* modal) {
                                     asked = static_cast<TValueInput*>(modal)->Label1->text();
                                     // "%1" is not a hex value, and it also looks like a
                                     // placeholder, so it tests that the typed text is never
                                     // expanded.
                                     type("%1")(modal);
                                 },
                                 [&reported](QWidget* modal) {
                                     reported = static_cast<QMessageBox*>(modal)->text();
                                     static_cast<QDialog*>(modal)->done(QMessageBox::Ok);
                                 }});
            doubleClick(f.Panel, r3->geometry().center());
            QVERIFY(script.Finished());
        }
        QCOMPARE(asked, messages["valueLabel"].toString().arg("R3"));
        // The table's %1 becomes %4 and all places are filled in one arg call. The typed "%1"
        // therefore lands as plain text, which is what the window must show.
        QVERIFY2(reported.contains(
                     messages["badValue"].toString().replace("%1", "%4").arg("R3", "4", "%1")),
                 qPrintable(reported));
        // A rejected value leaves R3 as it was.
        QCOMPARE(p->state.R[3], 0xFFFF);

        // A step writes CONTO: the list marks it; step back undoes the step, then each edit.
        f.TBPlaySingleClick();
        // Two steps: LDI, then ST R1, CONTO. The 65 shown is 0x41, the LDI literal.
        f.TBPlaySingleClick();
        QCOMPARE(f.Variabili->item(0, 3)->text(), QStringLiteral("65"));
        QCOMPARE(f.Variabili->item(0, 3)->foreground().color(), QColor(255, 0, 0));
        // VIA was not written, so its row keeps the ordinary colour.
        QCOMPARE(f.Variabili->item(1, 3)->foreground().color(),
                 f.Variabili->item(1, 0)->foreground().color());
        // Undoes ST and LDI. Memory[0] is back to the edited 0x7F.
        f.TBStepBackClick();
        f.TBStepBackClick();
        QCOMPARE(p->state.Memory[0], 0x7F);
        // The third step back undoes the byte edit and the fourth the register edit. The rejected
        // "%1" added no entry, so nothing is left after them.
        f.TBStepBackClick();
        QCOMPARE(p->state.Memory[0], 0);
        f.TBStepBackClick();
        QCOMPARE(p->state.R[3], 0);
        QVERIFY(!f.TBStepBack->isEnabled());
    }

    // The file dialog opens where the student works, never in the program's folder where a
    // compile leaves the current directory.
    void theFileDialogOpensWhereTheStudentWorks() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QString shownIn;
        const auto seeFolder = [&shownIn](QWidget* modal) {
            shownIn = static_cast<QFileDialog*>(modal)->directory().absolutePath();
            static_cast<QDialog*>(modal)->reject();
        };
        const QString previous = QDir::currentPath();
        // The current directory is moved into the temporary folder, so a dialog that followed it
        // would fail the home check.
        QDir::setCurrent(p->dir.path());
        {
            DialogScript script({seeFolder});
            f.TBOpenClick();
        }
        // With no file opened yet, the dialog opens in the home folder.
        QCOMPARE(shownIn, QDir::homePath());

        QDir().mkpath(p->dir.filePath("lavori"));
        const QString source = p->dir.filePath("lavori/primo.axx");
        QVERIFY(WriteAll(source, "HALT\r\n"));
        {
            DialogScript script({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        // The dialog opens in the last source's folder both while it is open and after it is
        // closed.
        for (const bool closed : {false, true}) {
            if (closed) {
                f.TBCloseClick();
            }
            DialogScript script({seeFolder});
            f.TBOpenClick();
            QCOMPARE(shownIn, QFileInfo(source).absolutePath());
        }
        QDir::setCurrent(previous);
    }

    // Qt's own texts speak Italian like the rest of the window.
    void qtsOwnTextsAreItalian() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        // The fixture's Italian translations must have loaded for the checks below to mean
        // anything.
        QVERIFY(p->italianTexts.Loaded());
        QStringList buttons;
        DialogScript script({[&buttons](QWidget* modal) {
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                buttons << button->text();
            }
            static_cast<QDialog*>(modal)->reject();
        }});
        f.TBOpenClick();
        // The open button may carry a mnemonic, so both spellings are accepted.
        QVERIFY2(buttons.contains("&Apri") || buttons.contains("Apri"),
                 qPrintable(buttons.join('|')));
        QVERIFY2(buttons.contains("Annulla"), qPrintable(buttons.join('|')));
        // The input editor's standard context menu is checked too; the unique_ptr deletes it
        // afterwards.
        std::unique_ptr<QMenu> menu(f.Memo1->createStandardContextMenu());
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << action->text();
        }
        QVERIFY2(entries.join('|').contains("Copia"), qPrintable(entries.join('|')));
    }

    void aCharacterBeyondEightBitsIsNotSaved() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString path = p->dir.filePath("euro.axx");
        QVERIFY(WriteAll(path, "OLD\r\n"));
        {
            DialogScript open({DialogScript::Choose(path)});
            f.TBOpenClick();
        }
        // '€' has no 8-bit Latin-1 code, so this text cannot be written byte for byte.
        f.Memo->setPlainText(QString::fromUtf8("LDI 1, R1\nBYTE '€'"));
        DialogScript script({DialogScript::Answer(1)});
        f.TBSaveClick();
        QCOMPARE(script.Log().size(), 1);
        QVERIFY2(script.Log()[0].contains(QString::fromUtf8("€")), qPrintable(script.Log()[0]));
        // The one message names the character and a 2, the line it is on. The file keeps "OLD" and
        // the text stays modified.
        QVERIFY(script.Log()[0].contains("2"));
        QCOMPARE(ReadAll(path), QByteArray("OLD\r\n"));
        QVERIFY(f.Modified());
    }

    void aFailedWriteKeepsTheFileAndTheMark() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString path = p->dir.filePath("kept.axx");
        QVERIFY(WriteAll(path, "OLD\r\n"));
        {
            DialogScript open({DialogScript::Choose(path)});
            f.TBOpenClick();
        }
        QTest::keyClicks(f.Memo, "NEW ");
        // The file's place becomes a folder: no rename can replace it, even for root.
        QFile::remove(path);
        QDir().mkpath(path);
        DialogScript script({[](QWidget* modal) { static_cast<QDialog*>(modal)->done(1); }});
        f.TBSaveClick();
        // Polls until the error dialog has been logged. The text, the modified mark and the Save
        // button all stay.
        QTRY_COMPARE(script.Log().size(), 1);
        QVERIFY(f.Modified());
        QVERIFY(f.TBSave->isEnabled());
        QVERIFY(f.Memo->toPlainText().startsWith("NEW "));
    }

    void closingTheWindowWithUnsavedChangesAsks() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QTest::keyClicks(f.Memo, "WORK");
        {
            DialogScript script({DialogScript::Answer(3)});
            // Answering 3 refuses: close() returns false and the window stays visible.
            QVERIFY(!f.close());
            QCOMPARE(script.Log().size(), 1);
        }
        QVERIFY(f.isVisible());
        DialogScript script({DialogScript::Answer(1)});
        // Answering 1 lets the window close; that single dialog is all the script expects.
        QVERIFY(f.close());
    }

    // Steps, a timed run and a pause, then as many steps back: after each one the machine, the
    // panel, the listing rows (image text included) and both buffers are exactly as they were
    // before that instruction.
    void steppingBackRestoresEverything() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("indietro.axx");
        // Each pass reads a byte and a word from input, echoes them, writes into DATA through R1
        // and directly, and pushes onto the stack. Memory, stack, both buffers and the caret all
        // change, with no HALT.
        QVERIFY(WriteAll(source,
                         "        START MAIN\r\n"
                         "DATA:   BYTE 1, 2, 3, 4     ; overwritten\r\n"
                         "MAIN:   LDI DATA, R1\r\n"
                         "LOOP:   INB R2\r\n"
                         "        OUTB R2\r\n"
                         "        STB R2, (R1)\r\n"
                         "        ST R2, DATA\r\n"
                         "        PUSH R2\r\n"
                         "        INC R1\r\n"
                         "        INW R3\r\n"
                         "        OUTW R3\r\n"
                         "        BR LOOP\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
            // A clean compile shows no dialog at all.
            DialogScript none({});
            f.TBCompileClick();
            QCOMPARE(none.Log(), QStringList());
        }
        QVERIFY(!f.TBStepBack->isEnabled());
        f.TBStepBackClick();  // no history: nothing happens
        QCOMPARE(p->state.PC, p->state.StartAddress);
        // The input holds an empty line, so the INB and INW reads meet breaks read as CR then LF.
        f.Memo1->setPlainText("ab\ncdefgh\n\nij");

        // Holds what one step back must restore: a copy of the machine state, sampled listing
        // rows, every panel label as name=text, both buffers and the input caret.
        struct Snapshot {
            std::unique_ptr<MachineState> state;
            QStringList rows, panel;
            QString input, output;
            int caret;
        };
        const auto snapshot = [&] {
            Snapshot shot{std::make_unique<MachineState>(p->state),
                          {},
                          {},
                          f.Memo1->toPlainText(),
                          f.Memo2->toPlainText(),
                          int(f.Memo1->Caret())};
            // A fixed sample of listing rows, low ones where DATA lives and some high addresses.
            // Each is compared as its displayed text.
            for (int row : {0, 1, 2, 3, 4, 5, 6, 0xF000, 0xF001, 0xF002, 0xF003, 0xF010}) {
                shot.rows << f.LBMemo->model()->index(row, 0).data().toString();
            }
            for (QLabel* label : f.Panel->findChildren<QLabel*>()) {
                shot.panel << label->objectName() + "=" + label->text();
            }
            return shot;
        };
        std::vector<Snapshot> before;
        // A snapshot is taken before each of 24 steps, so before[i] is what the step back undoing
        // step i must give.
        for (int step = 0; step < 24; ++step) {
            before.push_back(snapshot());
            f.TBPlaySingleClick();
        }
        QVERIFY(f.TBStepBack->isEnabled());
        QVERIFY(f.Memo2->toPlainText().size() > 4);
        QVERIFY(p->state.Memory[0] != 1);  // the program wrote over the image's bytes

        const std::size_t stepsOnly = before.size();
        // i-- > 0 runs i from 23 down to 0 without the unsigned index wrapping.
        for (std::size_t i = stepsOnly; i-- > 0;) {
            f.TBStepBackClick();
            const Snapshot now = snapshot();
            QCOMPARE(int(p->state.PC), int(before[i].state->PC));
            QVERIFY2(now.state->R == before[i].state->R, qPrintable(QString::number(i)));
            QCOMPARE(now.state->SP, before[i].state->SP);
            QCOMPARE(now.state->IR, before[i].state->IR);
            QCOMPARE(now.state->OperandWord, before[i].state->OperandWord);
            QCOMPARE(now.state->Z, before[i].state->Z);
            QCOMPARE(now.state->N, before[i].state->N);
            QCOMPARE(now.state->C, before[i].state->C);
            QCOMPARE(now.state->V, before[i].state->V);
            QCOMPARE(now.state->InputAvailable, before[i].state->InputAvailable);
            QVERIFY(now.state->Memory == before[i].state->Memory);
            QCOMPARE(now.rows, before[i].rows);
            QCOMPARE(now.panel, before[i].panel);
            QCOMPARE(now.input, before[i].input);
            QCOMPARE(now.caret, before[i].caret);
            QCOMPARE(now.output, before[i].output);
            // The selected listing row follows PC. The status names it in four upper-case hex
            // digits; PC 0x0A reads "000A".
            QCOMPARE(f.SelectedRow(), int(p->state.PC));
            QCOMPARE(f.StatusRun->text(),
                     RunText("Tornato indietro a " +
                                 QString("%1").arg(p->state.PC, 4, 16, QChar('0')).toUpper(),
                             p->session.Executed()));
        }
        QVERIFY(!f.TBStepBack->isEnabled());
        // With the history empty, another step back leaves PC where it is.
        const std::uint16_t start = p->state.PC;
        f.TBStepBackClick();
        QCOMPARE(p->state.PC, start);

        // Over a timed run and its pause too, and a compile forgets it all.
        f.ComboBox1->setCurrentIndex(7);
        // A timed run that goes on until the history has grown by at least three entries, then is
        // paused.
        f.TBPlayClick();
        const std::size_t stepped = p->session.History().Size();
        QTRY_VERIFY(p->session.History().Size() >= stepped + 3);
        f.TBPauseClick();
        QVERIFY(f.TBStepBack->isEnabled());
        while (f.TBStepBack->isEnabled()) {
            f.TBStepBackClick();
        }
        // Stepping back over the run and the earlier steps returns PC and both buffers to how they
        // were before the first step.
        QCOMPARE(p->state.PC, start);
        QCOMPARE(f.Memo1->toPlainText(), before[0].input);
        QCOMPARE(f.Memo2->toPlainText(), before[0].output);
        // One new step, then a compile, which must leave nothing to step back to.
        f.TBPlaySingleClick();
        {
            DialogScript none({});
            f.TBCompileClick();
        }
        QVERIFY(!f.TBStepBack->isEnabled());
    }

    void compileSucceedsWithTheRealAssembler() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString programDir = ProgramDirWithAssembler(p->dir);
        f.SetProgramDir(programDir);
        const QString source = p->dir.filePath("ciao.axx");
        QVERIFY(WriteAll(source, kHello));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        // A breakpoint set before the compile; the compile leaves the breakpoint list empty.
        f.GoToAddress(3);
        f.BreakPointToggle1Click();
        {
            DialogScript none({});
            f.TBCompileClick();
            QCOMPARE(none.Log(), QStringList());
        }
        // Success switches to page 1 and enables the run commands.
        QCOMPARE(f.PageControl1->currentIndex(), 1);
        for (QToolButton* on : {f.TBPlaySingle, f.TBPlay, f.TBStop, f.TBPC, f.TBSP}) {
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        }
        QVERIFY(f.Breakpoints().Entries().empty());
        // The image is written beside the source as ciao.exx. The assembler's temporary files are
        // gone from the program folder.
        QVERIFY(QFileInfo::exists(p->dir.filePath("ciao.exx")));
        for (const char* temporary :
             {"TmpAsmFile.axx", "TmpAsmFile.exx", "Batch.bat", "Output.txt"}) {
            QVERIFY2(!QFileInfo::exists(programDir + temporary), temporary);
        }
        // PC starts at START MAIN, past the string data, hence above 0.
        QCOMPARE(p->state.PC, p->state.StartAddress);
        QVERIFY(p->state.PC > 0);

        // As a student would: run to the halt and read the output buffer.
        f.ComboBox1->setCurrentIndex(7);
        // Runs to HALT and waits up to ten seconds for Timer1 to stop. The output buffer then
        // holds exactly the string.
        f.TBPlayClick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.Timer1->isActive(), 10000);
        QCOMPARE(f.Memo2->toPlainText(), QString("Ciao"));
    }

    // Every line an error names gets a gutter mark with its message; editing a line drops its
    // mark, and a compile that succeeds drops them all.
    void aFailedCompileMarksEveryLineInError() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("marks.axx");
        QVERIFY(WriteAll(source,
                         "        MOVE R1, R2\r\n        HALT\r\n        INC R16\r\n"
                         "        LDI 1, R1\r\n        JMP NOWHERE\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        {
            DialogScript error({DialogScript::Answer(ResultOk)});
            f.TBCompileClick();
            // A failed compile shows one error dialog, answered with ResultOk.
            QVERIFY(error.Finished());
        }
        std::vector<int> lines;
        for (const ErrorMark& mark : f.Memo->ErrorMarks()) {
            lines.push_back(mark.line);
            QVERIFY(!mark.message.isEmpty());
        }
        QCOMPARE(lines, (std::vector<int>{1, 3, 5}));
        QVERIFY(f.Memo->ErrorMarks()[0].message.contains("MOVE"));

        // The first line fixed: its mark goes, the others stay on their lines.
        QTextCursor cursor(f.Memo->document()->findBlockByNumber(0));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText("        MOV R1, R2");
        lines.clear();
        for (const ErrorMark& mark : f.Memo->ErrorMarks()) {
            lines.push_back(mark.line);
        }
        QCOMPARE(lines, (std::vector<int>{3, 5}));

        // The others mended: line 3 by editing it, line 5 by a label added below, which leaves
        // line 5's mark until the compile succeeds.
        cursor = QTextCursor(f.Memo->document()->findBlockByNumber(2));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText("        INC R6");
        f.Memo->moveCursor(QTextCursor::End);
        f.Memo->insertPlainText("NOWHERE: HALT\n");
        QCOMPARE(f.Memo->ErrorMarks().size(), std::size_t{1});
        {
            DialogScript none({});
            f.TBCompileClick();
            QCOMPARE(none.Log(), QStringList());
        }
        QVERIFY(f.TBPlaySingle->isEnabled());
        QVERIFY(f.Memo->ErrorMarks().empty());
    }

    // The gutter marks the line of the instruction at PC as the program steps, runs and steps
    // back, repeated lines included; an edit takes the mark away.
    void theExecutionLineFollowsPC() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("inc.axx");
        QVERIFY(WriteAll(source,
                         "; three times the same line\r\n"  // 1
                         "        LDI 0, R1\r\n"            // 2
                         "\r\n"                             // 3
                         "        INC R1\r\n"               // 4
                         "        INC R1\r\n"               // 5
                         "AGAIN:\r\n"                       // 6
                         "        INC R1\r\n"               // 7
                         "        HALT\r\n"));              // 8
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        {
            DialogScript none({});
            f.TBCompileClick();
            QCOMPARE(none.Log(), QStringList());
        }
        QCOMPARE(f.Memo->ExecutionLine(), 2);
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            f.TBPlaySingleClick();
            seen.push_back(f.Memo->ExecutionLine());
        }
        QCOMPARE(seen, (std::vector<int>{4, 5, 7, 8}));
        f.TBStepBackClick();
        QCOMPARE(f.Memo->ExecutionLine(), 7);
        f.TBStopClick();
        // The step back marks 7 again. Stop returns to the first instruction's line, 2.
        QCOMPARE(f.Memo->ExecutionLine(), 2);

        f.Memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.Memo, " ");
        // Any edit clears the mark, leaving 0.
        QCOMPARE(f.Memo->ExecutionLine(), 0);
    }

    void compileFailureShowsTheOutputAndSelectsTheLine() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("broken.axx");
        QVERIFY(WriteAll(source, "        LDI 1, R1\r\n        MOVE R1, R2\r\n        HALT\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        // A loaded image lets a breakpoint at address 1 and a bookmark be set. The failed compile
        // below must keep both.
        f.LoadCompiledImage(p->WriteImage("0000\r\n00 |\r\nCF |\r\n"));
        f.GoToAddress(1);
        f.BreakPointToggle1Click();
        f.AggiungiSegnalibro1Click();
        DialogScript script({DialogScript::Answer(1)});
        f.TBCompileClick();
        QCOMPARE(script.Log().size(), 1);
        QVERIFY(script.Log()[0].startsWith("ERRORE!!!"));
        QVERIFY(script.Log()[0].contains("Copilation ERROR"));
        // The message starts with the window's "ERRORE!!!" and carries the assembler's own text
        // with the line number.
        QVERIFY(script.Log()[0].contains("ERROR AT LINE 2:"));
        QCOMPARE(f.PageControl1->currentIndex(), 0);
        QCOMPARE(f.Memo->textCursor().selectedText(), QString("        MOVE R1, R2"));
        // The fix typed over the selection stays on its own line.
        QTest::keyClicks(f.Memo, "        MOV R1, R2");
        QCOMPARE(f.Memo->toPlainText(),
                 QString("        LDI 1, R1\n        MOV R1, R2\n        HALT\n"));
        // The failed compile leaves single step off but keeps the breakpoint and the one bookmark.
        QVERIFY(!f.TBPlaySingle->isEnabled());
        QVERIFY(f.IsBreakpoint(1));
        QCOMPARE(f.VaialSegnalibro1->actions().size(), 1);
    }

    void compileWithoutAnAssemblerIsAFailure() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString empty = p->dir.filePath("no assembler") + "/";
        // An existing but empty program folder, plus a PATH naming nothing, leaves no assembler to
        // run.
        QDir().mkpath(empty);
        f.SetProgramDir(empty);
        const QString source = p->dir.filePath("prog.axx");
        QVERIFY(WriteAll(source, "HALT\r\n"));
        // An older image beside the source must not be loaded.
        QVERIFY(WriteAll(p->dir.filePath("prog.exx"), "0000\r\n41 |\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        qputenv("PATH", "/nonexistent");
        DialogScript script({DialogScript::Answer(1)});
        f.TBCompileClick();
        // PATH is set back before the checks, so the later tests find their tools.
        qputenv("PATH", "/usr/bin:/bin");
        QCOMPARE(script.Log().size(), 1);
        QVERIFY(script.Log()[0].startsWith("ERRORE!!!"));
        QVERIFY(!f.TBPlaySingle->isEnabled());
        // The older prog.exx beside the source was not loaded: the listing is empty and memory is
        // still 0.
        QCOMPARE(f.LBMemo->model()->rowCount(), 0);
        QCOMPARE(p->state.Memory[0], 0);
    }

    void compileOfAMissingSourceIsAFailure() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        const QString source = p->dir.filePath("gone.axx");
        QVERIFY(WriteAll(source, "HALT\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        // The source is removed after opening. The compile fails, and its message is not the
        // assembler's compile error.
        QFile::remove(source);
        DialogScript script({DialogScript::Answer(1)});
        f.TBCompileClick();
        QCOMPARE(script.Log().size(), 1);
        QVERIFY(script.Log()[0].startsWith("ERRORE!!!"));
        QVERIFY(!script.Log()[0].contains("Copilation ERROR"));
        QVERIFY(!f.TBPlaySingle->isEnabled());
    }

    void stringInsertionAtTheCaret_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("terminator");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        QTest::newRow("with terminator")
            << "Ci" << true << "AB\t\tBYTE\t043\n\t\tBYTE\t069\n\t\tBYTE\t00\nCD" << 34;
        // Each byte becomes a line "\t\tBYTE\t" plus three hex digits, with a leading 0 as in
        // "0E8". For "Ci", C is 043 and i is 069, and the terminator adds "00". Two 11-character
        // lines plus the 10-character terminator line give 32, so the caret ends at 2 + 32 = 34;
        // without the terminator, è gives 2 + 11 = 13.
        QTest::newRow("without") << QString::fromUtf8("è") << false << "AB\t\tBYTE\t0E8\nCD" << 13;
        QTest::newRow("nothing") << "" << false << "ABCD" << 2;
    }
    void stringInsertionAtTheCaret() {
        QFETCH(QString, typed);
        QFETCH(bool, terminator);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.Memo->setPlainText("ABCD");
        QTextCursor cursor = f.Memo->textCursor();
        cursor.setPosition(2);
        // The text goes in at the selection's start, 2, between AB and CD.
        cursor.setPosition(3, QTextCursor::KeepAnchor);  // a selection is not replaced
        f.Memo->setTextCursor(cursor);
        DialogScript script({[&](QWidget*) {
            // The terminator box starts ticked.
            QVERIFY(p->inputStringa.CheckBox1->isChecked());
            p->inputStringa.Edit1->setText(typed);
            p->inputStringa.CheckBox1->setChecked(terminator);
            p->inputStringa.done(1);
        }});
        f.Inseriscistringacomebyte1Click();
        QCOMPARE(f.Memo->toPlainText(), expected);
        QCOMPARE(f.Memo->textCursor().position(), caret);
        QVERIFY(!f.Memo->textCursor().hasSelection());

        // Answering 3 cancels the string dialog, and the text stays as the first insertion left
        // it.
        DialogScript cancel({DialogScript::Answer(3)});
        f.Inseriscistringacomebyte1Click();
        QCOMPARE(f.Memo->toPlainText(), expected);
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::SourceCommandsTest)
#include "source_commands_tests.moc"
