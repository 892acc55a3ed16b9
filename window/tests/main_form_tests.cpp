/*
 * Tests the main window TMainForm through the fixture's Program, which holds the form together
 * with the machine state, the run session, the dialogs and counters of what the window opened.
 * Each test builds its own Program, so nothing carries over from one test to the next. Each test
 * then loads an image with WriteImage and LoadCompiledImage, or opens a source, and drives the
 * window by clicks, keys or direct slot calls. It checks the machine state in p->state alongside
 * what the window shows: listing rows, register labels and their colours, the timer and the status
 * bar. A modal must have its answer queued with DialogScript or AnswerNextModal before the call
 * that opens it, because that call blocks until the modal is answered.
 */
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "display/register_panel.h"
#include "editor/source_file.h"
#include "editor/string_insertion.h"
#include "window/label_values_view.h"
#include "window/tests/window_fixture.h"

namespace tarvix {

namespace {

// 0000 LDI 1234,R1 / 0004 LDI 1234,R1 / 0008 PUSH R1 / 000A LOOP: INC R2 / 000C BR LOOP
const QByteArray kLoopImage =
    "0000\r\n10 | LDI 1234, R1\r\n10 |\r\n34 |\r\n12 |\r\n"
    "10 | LDI 1234, R1\r\n10 |\r\n34 |\r\n12 |\r\n"
    "10 | PUSH R1\r\n08 |\r\n"
    "20 | LOOP: INC R2\r\n48 |\r\n"
    "FC | BR LOOP\r\nC1 |\r\n";

// 0000 INC R2 / 0002 INC R2 / 0004 OUTB R2 / 0008 HALT, started at 0002
const QByteArray kHaltImage =
    "0002\r\n20 |\r\n48 |\r\n20 |\r\n48 |\r\n20 |\r\n83 |\r\n00 |\r\n00 |\r\n00 |\r\nCF |\r\n";

// Expects a QLabel with this object name somewhere under root, and returns its text.
QString LabelText(QWidget& root, const char* name) {
    return root.findChild<QLabel*>(name)->text();
}

// The colour in which a label draws its text. The tests below read it as red for a register that
// changed on the last step, blue for one written with the same value, and black for one left
// alone.
QColor TextColour(QWidget& root, const char* name) {
    return root.findChild<QLabel*>(name)->palette().color(QPalette::WindowText);
}

}  // namespace

// Each slot starts from a fresh Program, and the timings it checks come from kSpeedIntervals. For
// example, combo index 7 gives 25 ms, index 6 gives 50 ms, and the default "2 sec" gives 2000 ms.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // The window shows the texts of the table that the page in the browser shows too, so that the
    // two cannot drift apart.
    void textsAreTheTablesTexts() {
        // TARVIX_TEXTS_JSON is the path of the shared table, set when the tests are built.
        QFile file(QStringLiteral(TARVIX_TEXTS_JSON));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // fromJson gives a null document on a parse error, and its object() is then empty. The
        // isEmpty check therefore catches a broken file as well as an empty table.
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(!table.isEmpty());
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QCOMPARE(f.windowTitle(), table["title"].toString());

        QStringList buttons;
        QStringList shown;
        // Entries whose name is not a string are left out, and only QToolButtons are gathered from
        // the toolbar. Other toolbar items therefore take no part in the order comparison.
        for (const QJsonValue entry : table["toolbar"].toArray()) {
            if (entry["name"].isString()) {
                buttons << entry["name"].toString();
                auto* button = f.ToolBar1->findChild<QToolButton*>(entry["name"].toString());
                QVERIFY2(button != nullptr, qPrintable(entry["name"].toString()));
                QCOMPARE(button->toolTip(), entry["hint"].toString());
            }
        }
        // actions() lists the toolbar's items in their on-screen order, which is what makes the
        // comparison with the table's order meaningful.
        for (QAction* action : f.ToolBar1->actions()) {
            if (auto* button = qobject_cast<QToolButton*>(f.ToolBar1->widgetForAction(action))) {
                shown << button->objectName();
            }
        }
        QCOMPARE(shown, buttons);  // the same order

        QCOMPARE(f.Label5->text(), table["speedLabel"].toString());
        QStringList speeds;
        for (int i = 0; i < f.ComboBox1->count(); ++i) {
            speeds << f.ComboBox1->itemText(i);
        }
        // The JSON array becomes a QStringList, so the combo's item texts must match the table in
        // both count and order.
        QCOMPARE(speeds, table["speeds"].toVariant().toStringList());
        const QJsonArray intervals = table["speedIntervals"].toArray();
        // The table and kSpeedIntervals must agree in length and in every value, which ties each
        // speed text to its timer interval.
        QCOMPARE(intervals.size(), qsizetype(std::size(TMainForm::kSpeedIntervals)));
        for (qsizetype i = 0; i < intervals.size(); ++i) {
            QCOMPARE(intervals[i].toInt(), TMainForm::kSpeedIntervals[i]);
        }
        QCOMPARE(f.PageControl1->tabText(0), table["tabs"][0].toString());
        QCOMPARE(f.PageControl1->tabText(1), table["tabs"][1].toString());
        QCOMPARE(f.Label49->text(), table["listingHeader"].toString());
        QCOMPARE(f.LBMemo->toolTip(), table["listingHint"].toString());
        // Each group of the table names a popup whose submenus and actions are found by object
        // name. The panel's menu entries hang on the widget f.Panel itself.
        for (const auto& [group, popup] :
             {std::pair<const char*, QWidget*>{"listingMenu", f.PopupMenu1},
              std::pair<const char*, QWidget*>{"editorMenu", f.PopupMenu2},
              std::pair<const char*, QWidget*>{"panelMenu", f.Panel}}) {
            const QJsonObject menu = table[group].toObject();
            for (auto entry = menu.begin(); entry != menu.end(); ++entry) {
                // A key first names a submenu, whose title is checked. Failing that, it names an
                // action.
                if (auto* sub = popup->findChild<QMenu*>(entry.key())) {
                    QCOMPARE(sub->title(), entry.value().toString());
                } else {
                    // An action of its own, or one it shares with another widget.
                    QAction* action = popup->findChild<QAction*>(entry.key());
                    // findChild only searches the widget's children, so an action that was added
                    // to the popup but is owned elsewhere turns up only in actions(). The nullptr
                    // check keeps the first match.
                    for (QAction* shared : popup->actions()) {
                        if (action == nullptr && shared->objectName() == entry.key()) {
                            action = shared;
                        }
                    }
                    QVERIFY2(action != nullptr, qPrintable(entry.key()));
                    QCOMPARE(action->text(), entry.value().toString());
                }
            }
        }
        for (const char* group : {"panel", "buffers"}) {
            const QJsonObject labels = table[group].toObject();
            for (auto entry = labels.begin(); entry != labels.end(); ++entry) {
                // The keys are label object names, which findChild takes as a C string, so they
                // are converted to Latin-1 first.
                QCOMPARE(LabelText(f, entry.key().toLatin1().constData()),
                         entry.value().toString());
            }
        }
        // Each theme action's object name is its key in the table, and Tema1's own title has a key
        // of its own.
        const QJsonObject setting = table["themes"]["setting"].toObject();
        QCOMPARE(f.Tema1->title(), setting["Tema1"].toString());
        for (QAction* action : f.Tema1->actions()) {
            QCOMPARE(action->text(), setting[action->objectName()].toString());
        }
        const QJsonObject values = table["valuesList"].toObject();
        QCOMPARE(f.DockVariabili->windowTitle(), values["title"].toString());
        const QJsonArray columns = values["columns"].toArray();
        QCOMPARE(f.Variabili->columnCount(), columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            QCOMPARE(f.Variabili->horizontalHeaderItem(c)->text(), columns[c].toString());
        }
        // The dialogs' captions and buttons.
        for (const char* dialog : {"DlgMsg", "AddrInput", "InputStringa", "About", "ValueInput"}) {
            const QJsonObject texts = table[dialog].toObject();
            auto* window = f.findChild<QDialog*>(dialog);
            QVERIFY2(window != nullptr, dialog);
            for (auto entry = texts.begin(); entry != texts.end(); ++entry) {
                if (entry.key() == "title") {
                    QCOMPARE(window->windowTitle(), entry.value().toString());
                } else if (auto* button = window->findChild<QAbstractButton*>(entry.key())) {
                    QCOMPARE(button->text(), entry.value().toString());
                } else {
                    auto* label = window->findChild<QLabel*>(entry.key());
                    QVERIFY2(label != nullptr, qPrintable(entry.key()));
                    // Rich-text tags are removed before comparing, so "<b>Tarvix</b>" compares as
                    // "Tarvix".
                    QCOMPARE(label->text().remove(QRegularExpression("<[^>]*>")),
                             entry.value().toString());
                }
            }
        }
        // Messages the page builds from the same templates.
        const QJsonObject messages = table["messages"].toObject();
        // characterName takes the character and its code point in hex, for example "€" and "20AC".
        // The two templates below embed that name.
        const QString euro = messages["characterName"].toString().arg(QStringLiteral("€"), "20AC");
        // "5€" holds a character outside 8 bits, so the insertion refuses it, and its message must
        // be the table's template filled with the character's name.
        QCOMPARE(InsertByteBlock("x", 0, QStringLiteral("5€"), false).message,
                 messages["stringNotEightBit"].toString().arg(euro));
        // The € is on the second line of "A\nB€", so the source template is filled with that name
        // and line "2".
        QCOMPARE(SourceFromEditorText(QStringLiteral("A\nB€")).message,
                 messages["sourceNotEightBit"].toString().arg(euro, "2"));
    }

    // The state right after construction, before anything is opened or loaded.
    void startUpState() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QCOMPARE(f.windowTitle(), QString("Tarvix v1.7"));
        QCOMPARE(f.minimumSize(), QSize(852, 615));
        QCOMPARE(f.PageControl1->currentIndex(), 0);
        QCOMPARE(f.ComboBox1->currentText(), QString("2 sec"));
        QVERIFY(!f.Label5->isVisible());
        QVERIFY(!f.ComboBox1->isVisible());
        QVERIFY(!f.Timer1->isActive());
        QCOMPARE(f.LBMemo->model()->rowCount(), 0);
        // The program folder ends in exactly one separator, so file names can be appended to it
        // directly.
        QVERIFY(f.ProgramDir().endsWith(QDir::separator()));
        QVERIFY(!f.ProgramDir().endsWith(QString(QDir::separator()) + QDir::separator()));
        for (QToolButton* on : {f.TBOpen, f.ToolButton1, f.ToolButton4}) {
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        }
        for (QToolButton* off : {f.TBClose, f.TBSave, f.TBCompile, f.TBPlaySingle, f.TBPlay,
                                 f.TBPause, f.TBStop, f.TBPC, f.TBSP}) {
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        }
        // A register label reads hex, 16-bit binary, then decimal right-aligned. SP's initial F000
        // therefore shows as 1111000000000000 and 61440. R15's label adds the high and low byte as
        // characters, with '.' for each zero byte here.
        QCOMPARE(LabelText(f, "LaExPC"), QString("0000  0000000000000000      0"));
        QCOMPARE(LabelText(f, "LaExSP"), QString("F000  1111000000000000  61440"));
        QCOMPARE(LabelText(f, "LaEx15"), QString("0000  0000000000000000      0 . ."));
        QCOMPARE(LabelText(f, "LaFZ"), QString("Z 0"));
        QCOMPARE(TextColour(f, "LaExSP"), QColor(0, 0, 0));
        QCOMPARE(p->state.SP, MachineState::kInitialSP);
        // The fixture counts how often About was shown, and exactly once is expected at start-up.
        QCOMPARE(p->aboutShown, 1);
    }

    // Each step follows kLoopImage: the LDI at 0 is four bytes long, so the first step moves the
    // selection to row 4.
    void steppingALoadedImage() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        // Loading switches to the listing page and builds one row per address, 0x10000 in all,
        // with the selection on PC.
        QCOMPARE(f.PageControl1->currentIndex(), 1);
        QCOMPARE(f.LBMemo->model()->rowCount(), 0x10000);
        QCOMPARE(f.SelectedRow(), 0);
        for (QToolButton* on : {f.TBPlaySingle, f.TBPlay, f.TBStop, f.TBPC, f.TBSP}) {
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        }
        QVERIFY(!f.TBPause->isEnabled());

        f.TBPlaySingle->click();
        QCOMPARE(f.SelectedRow(), 4);
        QCOMPARE(TextColour(f, "LaEx1"), QColor(255, 0, 0));
        // R1 now holds 0x1234: 0001001000110100 in binary and 4660 in decimal. Its bytes show as
        // '.' for 0x12 and '4' for 0x34.
        QCOMPARE(LabelText(f, "LaEx1"), QString("1234  0001001000110100   4660 . 4"));
        f.TBPlaySingle->click();
        // The second LDI writes 0x1234 again, so the colour is blue (written) rather than red
        // (changed).
        QCOMPARE(TextColour(f, "LaEx1"), QColor(0, 0, 255));  // written, same value
        f.TBPlaySingle->click();
        // The PUSH leaves R1 untouched, so R1 turns black, while SP, which the push moved, turns
        // red.
        QCOMPARE(TextColour(f, "LaEx1"), QColor(0, 0, 0));
        QCOMPARE(TextColour(f, "LaExSP"), QColor(255, 0, 0));  // the push moved SP
        // The PUSH at 0008 is two bytes long, so the next instruction is at 000A.
        QCOMPARE(f.SelectedRow(), 0x000A);
        // The pushed bytes' rows were rebuilt from memory.
        const QModelIndex pushed = f.LBMemo->model()->index(0xF000, 0);
        // The push put R1's low byte 0x34 at F000, and its row reads 0x34 as 00110100, 52 in
        // decimal and the character '4'.
        QCOMPARE(pushed.data().toString(), QString("F000  34  00110100   52  4"));
    }

    // The breakpoint sits on the BR at 000C. At 25 ms a tick, the run executes LDI, LDI, PUSH and
    // INC R2, which makes R2 equal to 1, and stops with PC on 000C.
    void runStopsAtABreakpointAndAtAHalt() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        f.GoToAddress(0x000C);
        f.BreakPointToggle1Click();
        QVERIFY(f.IsBreakpoint(0x000C));
        f.ComboBox1->setCurrentIndex(7);
        f.TBPlay->click();
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 25);
        QVERIFY(f.TBPause->isEnabled());
        QVERIFY(f.Label5->isVisible());
        // QTRY_VERIFY spins the event loop, so the timer's ticks run until the breakpoint ends the
        // run.
        QTRY_VERIFY(!f.Timer1->isActive());
        QCOMPARE(p->state.PC, 0x000C);  // stopped before the marked instruction
        QCOMPARE(p->state.R[2], 1);
        QVERIFY(!f.Label5->isVisible());
        QVERIFY(!f.TBPause->isEnabled());

        // A run started on the breakpoint executes it, then stops there again next time round.
        f.TBPlay->click();
        QTRY_VERIFY(!f.Timer1->isActive());
        QCOMPARE(p->state.PC, 0x000C);
        QCOMPARE(p->state.R[2], 2);

        // kHaltImage's header 0002 sets the start address, so PC starts at 2 even though bytes are
        // loaded from 0.
        f.LoadCompiledImage(p->WriteImage(kHaltImage));
        QVERIFY(!f.IsBreakpoint(0x000C));  // a new image clears the breakpoints
        QCOMPARE(p->state.PC, 2);
        // The rows show the new image, and the selection its start.
        const QAbstractItemModel* rows = f.LBMemo->model();
        QCOMPARE(rows->rowCount(), 0x10000);
        QVERIFY(!rows->index(0, 0).data().toString().contains("LDI"));
        QVERIFY(rows->index(2, 0).data().toString().startsWith("0002  20"));
        QCOMPARE(f.SelectedRow(), 2);
        // With R2 set to 0x40, the INC at 0002 makes 0x41. The OUTB at 0004 then prints it as "A",
        // and the HALT stops at 0008.
        p->state.R[2] = 0x40;
        f.TBPlay->click();
        QTRY_VERIFY(!f.Timer1->isActive());
        QCOMPARE(p->state.PC, 8);
        QCOMPARE(f.Memo2->toPlainText(), QString("A"));
        QVERIFY(f.TBPlaySingle->isEnabled());
        // PC staying at 8 shows that neither the step here nor the run below executes anything
        // past the HALT.
        f.TBPlaySingle->click();  // the halt again: nothing moves
        QCOMPARE(p->state.PC, 8);
        f.TBPlay->click();  // so does a run: the halt ends it before it starts
        QVERIFY(!f.Timer1->isActive());
        QVERIFY(!f.TBPause->isEnabled());
        QVERIFY2(f.StatusRun->text().startsWith("Terminato dall'HALT a 0008"),
                 qPrintable(f.StatusRun->text()));
    }

    // Play executes one instruction at once and then starts the timer, which is why F9 in
    // functionKeysStepAndRunFromTheEditor moves PC before any tick.
    void pauseResetAndSpeeds() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        f.TBPlay->click();
        // The default speed item "2 sec" gives a 2000 ms interval.
        QCOMPARE(f.Timer1->interval(), 2000);
        f.ComboBox1->setCurrentIndex(6);
        f.ComboBox1Change();
        // ComboBox1Change is called directly after the index change, and the running timer takes
        // the new 50 ms interval at once.
        QCOMPARE(f.Timer1->interval(), 50);
        f.TBPause->click();
        QVERIFY(!f.Timer1->isActive());
        // Trace: Play ran the LDI at 0, putting PC at 4. These two steps run the LDI at 4 and the
        // PUSH at 8, which raises SP to F002. The next Play runs the INC at 000A.
        f.TBPlaySingle->click();
        f.TBPlaySingle->click();
        f.TBPlay->click();
        // A copy of the whole machine state taken just before Stop. Comparing against it shows
        // that Stop changed nothing but PC.
        const auto before = std::make_unique<MachineState>(p->state);
        f.TBStop->click();
        QVERIFY(!f.Timer1->isActive());
        QCOMPARE(p->state.PC, 0);
        QCOMPARE(f.SelectedRow(), 0);
        // Only PC is reset.
        QCOMPARE(p->state.SP, 0xF002);
        QVERIFY(p->state.R == before->R);
        QVERIFY(p->state.Memory == before->Memory);
        QCOMPARE(p->state.Z, before->Z);
    }

    // No image is loaded, so memory is all zero. The step buttons are off, yet the keys still act
    // from the editor.
    void functionKeysStepAndRunFromTheEditor() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QVERIFY(!f.TBPlaySingle->isEnabled());
        f.Memo->setFocus();
        QTRY_VERIFY(f.Memo->hasFocus());
        QTest::keyClick(f.Memo, Qt::Key_F8);
        QCOMPARE(p->state.PC, 2);  // zero memory: a 2-byte word that does nothing
        QTest::keyClick(f.Memo, Qt::Key_F8, Qt::ControlModifier);
        QCOMPARE(p->state.PC, 4);
        // F9 runs one instruction at once, taking PC from 4 to 6, and leaves the timer going. The
        // pause below stops it, so no ticks are left pending.
        QTest::keyClick(f.Memo, Qt::Key_F9);
        QCOMPARE(p->state.PC, 6);
        QVERIFY(f.Timer1->isActive());
        f.TBPauseClick();
        QCOMPARE(f.Memo->toPlainText(), QString());  // the keys typed nothing
    }

    // Bookmarks are kept per address and appear in the menu as four hex digits.
    void bookmarksThroughTheContextMenu() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        f.GoToAddress(5);
        f.AggiungiSegnalibro1Click();
        // The second add at the same address makes a second entry, which shows that duplicates are
        // kept.
        f.AggiungiSegnalibro1Click();
        const QList<QAction*> bookmarks = f.VaialSegnalibro1->actions();
        QCOMPARE(bookmarks.size(), 2);
        QCOMPARE(bookmarks[0]->text(), QString("0005"));
        f.GoToAddress(0x100);
        // Emitting aboutToShow stands in for pointing at the bookmark's submenu, and it moves the
        // selection to the bookmarked row.
        emit bookmarks[0]->menu()->aboutToShow();  // pointing at it moves the listing
        QCOMPARE(f.SelectedRow(), 5);
        bookmarks[0]->menu()->actions().first()->trigger();  // "Delete"
        QCOMPARE(f.VaialSegnalibro1->actions().size(), 1);
        QCOMPARE(f.VaialSegnalibro1->actions()[0]->text(), QString("0005"));

        // Loading an image clears every bookmark, even when the image is the same one.
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        QVERIFY(f.VaialSegnalibro1->actions().isEmpty());
    }

    void addressDialogGoodAndBadInput() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        // The dialog's answer has to be queued before Vaiallindirizzo1Click, because that call
        // blocks while the dialog is open.
        auto typeAndGo = [&](const QString& text) {
            AnswerNextModal<TAddrInput>([text](TAddrInput* dialog) {
                dialog->Edit1->setText(text);
                dialog->done(1);
            });
            f.Vaiallindirizzo1Click();
        };
        // The text is read as hex without any prefix, so "1a2b" goes to row 0x1A2B, and that row
        // is scrolled to the top of the view.
        typeAndGo("1a2b");
        QCOMPARE(f.SelectedRow(), 0x1A2B);
        QCOMPARE(f.LBMemo->indexAt(QPoint(5, 2)).row(), 0x1A2B);  // first visible row

        QString reported;
        // The message box answer is queued first, because the bad address is reported in a box
        // that opens after the address dialog closes. QTRY_COMPARE waits for it to appear.
        AnswerNextModal<QMessageBox>([&reported](QMessageBox* box) {
            reported = box->text();
            box->accept();
        });
        typeAndGo("12G4");
        // The report quotes the typed text with a '$' in front of it, and the selection stays
        // where it was.
        QTRY_COMPARE(reported, QString("'$12G4' is not a valid integer value"));
        QCOMPARE(f.SelectedRow(), 0x1A2B);

        // Closing the dialog with result 3 rather than 1 moves nothing.
        AnswerNextModal<TAddrInput>([](TAddrInput* dialog) { dialog->done(3); });
        f.Vaiallindirizzo1Click();
        QCOMPARE(f.SelectedRow(), 0x1A2B);
    }

    // Each click below follows the creation of a help.pdf in a new place. The URLs it opens, in
    // turn the installed one, then bin/, then the current folder, show that bin/ wins over the
    // installed copy and the current folder wins over both.
    void helpOpensTheManualWhereverTheProgramWasStarted() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString programDir = p->dir.filePath("bin");
        const QString elsewhere = p->dir.filePath("elsewhere");
        QDir().mkpath(programDir);
        QDir().mkpath(elsewhere);
        const QString previous = QDir::currentPath();
        // The current folder is changed away from the program folder so the lookup cannot mix the
        // two up. It is restored before the checks, so a failing compare still leaves later tests
        // in the original folder.
        QDir::setCurrent(elsewhere);
        f.SetProgramDir(programDir + "/");
        // Installed: the manual in share/doc/tarvix beside bin/.
        const QString installed = p->dir.filePath("share/doc/tarvix");
        QDir().mkpath(installed);
        // Opening a temporary QFile for writing creates an empty file, which is closed again at
        // the end of the statement.
        QFile(installed + "/help.pdf").open(QIODevice::WriteOnly);
        f.ToolButton4->click();
        QFile(programDir + "/help.pdf").open(QIODevice::WriteOnly);
        f.ToolButton4->click();
        QFile(elsewhere + "/help.pdf").open(QIODevice::WriteOnly);
        f.ToolButton4->click();
        QDir::setCurrent(previous);
        QCOMPARE(p->opened.size(), std::size_t{3});
        QCOMPARE(p->opened[0].toLocalFile(), QFileInfo(installed + "/help.pdf").absoluteFilePath());
        QCOMPARE(p->opened[1].toLocalFile(),
                 QFileInfo(programDir + "/help.pdf").absoluteFilePath());
        QCOMPARE(p->opened[2].toLocalFile(), QFileInfo(elsewhere + "/help.pdf").absoluteFilePath());
    }

    // F8 and F9 act whenever keys come to the main window, pressed as a user does (through the
    // window, so that popups and focus route them as on screen): also when it is not the active
    // window, as without a window manager after the About box, and after a file was chosen by
    // typing its name and pressing Enter, when the name's completion list used to stay open.
    void stepKeysReachTheWindow_data() {
        QTest::addColumn<bool>("afterOpening");
        QTest::newRow("no active window") << false;
        QTest::newRow("after a name typed into the file dialog") << true;
    }
    void stepKeysReachTheWindow() {
        QFETCH(bool, afterOpening);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        if (afterOpening) {
            // Two names starting with "so" make the dialog's completer offer a list while "so" is
            // typed. The rest of the name and Enter then choose somma.axx.
            QVERIFY(WriteAll(p->dir.filePath("somma.axx"), "HALT\r\n"));
            QVERIFY(WriteAll(p->dir.filePath("sottoprogramma.axx"), "HALT\r\n"));
            AnswerNextModal<QFileDialog>([&p](QFileDialog* dialog) {
                dialog->setDirectory(p->dir.path());
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setFocus();
                QTest::keyClicks(name, "so");
                QTest::keyClicks(name, "mma.axx");
                QTest::keyClick(name, Qt::Key_Return);
            });
            f.TBOpenClick();
            QCOMPARE(QFileInfo(f.CurrentFileName()).fileName(), QString("somma.axx"));
            // No popup may be left open after the dialog closes, since an open completion list
            // would take the key presses.
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
        } else {
            // This makes the main window inactive, as when no window manager hands it focus.
            QApplication::setActiveWindow(nullptr);
        }
        // Sending the key to the QWindow routes it the way a real key press is routed, rather than
        // straight into one widget.
        QTest::keyClick(f.windowHandle(), Qt::Key_F8);
        QCOMPARE(p->state.PC, 2);
        QTest::keyClick(f.windowHandle(), Qt::Key_F9);
        QCOMPARE(p->state.PC, 4);
        QVERIFY(f.Timer1->isActive());
        f.TBPauseClick();
    }

    // A window that must be answered offers no minimise or maximise button: its frame asks the
    // window manager for a title and a close box only.
    void modalWindowsAskForNoMinimiseOrMaximise() {
        // The flags are checked only against the four hints named in the test's own comment.
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const auto framedForAnAnswer = [](QWidget* window) {
            const Qt::WindowFlags flags = window->windowFlags();
            return flags.testFlag(Qt::CustomizeWindowHint) &&
                   flags.testFlag(Qt::WindowCloseButtonHint) &&
                   !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
                   !flags.testFlag(Qt::WindowMaximizeButtonHint);
        };
        QStringList wrong;
        // Records the class of any modal with the wrong frame, then rejects it so that the command
        // that opened it returns.
        const auto look = [&](QWidget* modal) {
            if (!framedForAnAnswer(modal)) {
                wrong << modal->metaObject()->className();
            }
            static_cast<QDialog*>(modal)->reject();
        };
        {
            DialogScript script({look});
            f.TBOpenClick();
            QVERIFY(script.Finished());
        }
        {
            // The error report, here for a manual that nothing opens.
            p->about.SetOpener([](const QUrl&) { return false; });
            QVERIFY(WriteAll(p->dir.filePath("help.pdf"), "%PDF"));
            f.SetProgramDir(p->dir.path() + "/");
            DialogScript script({look});
            f.ToolButton4Click();
            QVERIFY(script.Finished());
        }
        // These dialogs are checked on their flags without being shown.
        for (QDialog* dialog : std::initializer_list<QDialog*>{&p->about, &p->dlgMsg, &p->addrInput,
                                                               &p->inputStringa}) {
            if (!framedForAnAnswer(dialog)) {
                wrong << dialog->metaObject()->className();
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    }

    // A window manager that still draws a minimise button on a dialog must not leave the main
    // window blocked with nothing on screen: every modal window is transient for the main window,
    // so it is minimised and brought back with it.
    void modalWindowsBelongToTheMainWindow() {
        // Each look checks that the modal's QWindow is transient for the main window's QWindow. A
        // modal that has no native window yet counts as loose.
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QStringList loose;
        const auto look = [&](QWidget* modal) {
            QWindow* window = modal->windowHandle();
            if (window == nullptr || window->transientParent() != f.windowHandle()) {
                loose << modal->metaObject()->className();
            }
            static_cast<QDialog*>(modal)->reject();
        };
        // There are five looks for the five modals opened below, and Finished confirms that all
        // five came.
        DialogScript script({look, look, look, look, look});
        f.ToolButton1Click();  // About
        f.TBOpenClick();       // the file dialog
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        f.Vaiallindirizzo1Click();  // the address dialog
        // This call opens the fifth modal checked here.
        f.Inseriscistringacomebyte1Click();
        // Typing makes the text modified, so the Close below asks through the message dialog
        // before closing.
        QTest::keyClicks(f.Memo, "X");
        f.TBCloseClick();  // the message dialog
        QVERIFY(script.Finished());
        QVERIFY2(loose.isEmpty(), qPrintable(loose.join(", ")));
    }

    // Every command that turns the run buttons off stops a running program with them: a timer
    // left stepping behind a disabled pause button could only be stopped by F9 and a pause.
    void commandsThatTurnTheRunButtonsOffPauseTheRun_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("an edit") << "edit";
        QTest::newRow("close") << "close";
        QTest::newRow("a failed compile") << "compile";
    }
    // With no assembler in the program folder, the compile has to fail.
    void commandsThatTurnTheRunButtonsOffPauseTheRun() {
        QFETCH(QString, command);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.SetProgramDir(p->dir.filePath("no assembler here") + "/");
        const QString source = p->dir.filePath("loop.axx");
        QVERIFY(WriteAll(source, "HALT\r\n"));
        {
            DialogScript open({DialogScript::Choose(source)});
            f.TBOpenClick();
        }
        // The source was opened first, so that Close and Compile have a file to act on while the
        // loaded image runs.
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        // Item 7 ticks every 25 ms, so several ticks would fall within the wait below if the run
        // had not stopped.
        f.ComboBox1->setCurrentIndex(7);
        f.TBPlayClick();
        QVERIFY(f.Timer1->isActive());
        if (command == "edit") {
            QTest::keyClicks(f.Memo, "X");
        } else {
            // Close asks nothing of an unmodified text; the compile reports its failure, with
            // the program already paused behind the message.
            bool runningBehindMessage = false;
            // The handler records whether the timer is still running while the message is up. This
            // shows that the run stops before the report, not after it.
            DialogScript script({[&](QWidget* modal) {
                runningBehindMessage = f.Timer1->isActive();
                static_cast<QDialog*>(modal)->done(ResultOk);
            }});
            command == "close" ? f.TBCloseClick() : f.TBCompileClick();
            QCOMPARE(script.Log().size(), command == "close" ? 0 : 1);
            QVERIFY(!runningBehindMessage);
        }
        QVERIFY(!f.Timer1->isActive());
        QVERIFY(!f.TBPause->isEnabled());
        QVERIFY(!f.TBPlay->isEnabled());
        const std::uint16_t pc = p->state.PC;
        // Waiting four intervals, 100 ms at item 7, gives any leftover ticks time to move PC.
        QTest::qWait(4 * TMainForm::kSpeedIntervals[7]);
        QCOMPARE(p->state.PC, pc);
        // The run section says why nothing runs, not where PC stopped.
        QCOMPARE(f.StatusRun->text(),
                 command == "close" ? QString() : QStringLiteral("Da compilare (F5)"));
    }

    // With zero memory, each step advances PC by 2. Sixty steps therefore reach 0x0078, well past
    // the first screen of rows.
    void steppingKeepsTheNextRowsInView() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage("0000\r\n"));  // zero memory: a 2-byte word a step
        for (int step = 0; step < 60; ++step) {
            f.TBPlaySingleClick();
            const QRect view = f.LBMemo->viewport()->rect();
            // The row of PC and the four rows after it must each lie fully inside the viewport
            // after every step.
            for (int row = p->state.PC; row <= p->state.PC + 4; ++row) {
                const QRect shown = f.LBMemo->visualRect(f.LBMemo->model()->index(row, 0));
                QVERIFY2(
                    shown.top() >= view.top() && shown.bottom() <= view.bottom(),
                    qPrintable(QString("row %1 at PC %2 out of view").arg(row).arg(p->state.PC)));
            }
        }
    }

    // "Massima" runs slices of many instructions, and still stops before every instruction that
    // carries a breakpoint (not only the selected row) and at a HALT; the status bar says why.
    void fullSpeedStopsAtABreakpointAndAtAHalt_data() {
        // Each row gives an image, an optional breakpoint, the PC and R2 at the stop, and the
        // reason shown in the status bar.
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("breakpoint");  // -1: none
        QTest::addColumn<int>("stopPC");
        QTest::addColumn<int>("r2");
        QTest::addColumn<QString>("status");
        QTest::newRow("breakpoint on the loop's branch")
            << kLoopImage << 0x000C << 0x000C << 1 << "Fermo al breakpoint a 000C";
        // kHaltImage starts at 0002 with R2 at 0. Its INC makes R2 equal to 1, and the OUTB and
        // HALT then end the run at 0008.
        QTest::newRow("halt") << kHaltImage << -1 << 0x0008 << 1 << "Terminato dall'HALT a 0008";
    }
    void fullSpeedStopsAtABreakpointAndAtAHalt() {
        QFETCH(QByteArray, image);
        QFETCH(int, breakpoint);
        QFETCH(int, stopPC);
        QFETCH(int, r2);
        QFETCH(QString, status);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(image));
        if (breakpoint >= 0) {
            f.GoToAddress(breakpoint);
            f.BreakPointToggle1Click();
            // The selection is moved off the marked row, so the stop can only come from the
            // breakpoint itself.
            f.GoToAddress(0);  // the selected row is not the breakpoint's
        }
        f.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
        QCOMPARE(f.ComboBox1->currentText(), QString("Massima"));
        f.TBPlayClick();
        // At full speed, the Play click alone may already finish the run. The status is therefore
        // "In esecuzione" only if the timer is still active, and otherwise the final text, built
        // with RunText from the reason and the executed count.
        QCOMPARE(f.StatusRun->text(), f.Timer1->isActive()
                                          ? QString("In esecuzione")
                                          : RunText(status, p->session.Executed()));
        QTRY_VERIFY_WITH_TIMEOUT(!f.Timer1->isActive(), 5000);
        QCOMPARE(int(p->state.PC), stopPC);
        QCOMPARE(int(p->state.R[2]), r2);
        QCOMPARE(f.SelectedRow(), stopPC);
        QCOMPARE(f.StatusRun->text(), RunText(status, p->session.Executed()));
        QVERIFY(!f.TBPause->isEnabled());
        if (breakpoint >= 0) {
            // Going on takes the marked instruction and stops there again, one loop later.
            f.TBPlayClick();
            QTRY_VERIFY_WITH_TIMEOUT(!f.Timer1->isActive(), 5000);
            QCOMPARE(int(p->state.PC), stopPC);
            QCOMPARE(int(p->state.R[2]), r2 + 1);
        }
    }

    // A long run at full speed answers the pause button between its slices.
    void fullSpeedAnswersThePause() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        f.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
        f.TBPlayClick();
        // Some slices, not the whole run.
        QTRY_VERIFY(p->session.History().Size() > 100'000);
        QVERIFY(f.Timer1->isActive());
        // A real mouse click goes through the event queue, so the pause takes effect between
        // slices.
        QTest::mouseClick(f.TBPause, Qt::LeftButton);
        QVERIFY(!f.Timer1->isActive());
        // The pause text gives PC as four uppercase hex digits, so a PC of 0x0C reads "000C".
        QCOMPARE(
            f.StatusRun->text(),
            RunText("In pausa a " + QString("%1").arg(p->state.PC, 4, 16, QChar('0')).toUpper(),
                    p->session.Executed()));
        QCOMPARE(f.SelectedRow(), int(p->state.PC));
    }

    // A row command acts on the selected row, so a Ctrl+click must not leave none selected.
    void aCtrlClickKeepsOneRowSelected() {
        // Ctrl+click on the selected row keeps it selected, and Ctrl+click on another row moves
        // the selection rather than adding to it. The toggle afterwards therefore lands on row 5.
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kLoopImage));
        // Processing events lets the view lay out its rows, so visualRect gives the positions a
        // click would hit.
        QApplication::processEvents();
        const auto click = [&f](int row, Qt::KeyboardModifiers keys) {
            const QRect shown = f.LBMemo->visualRect(f.LBMemo->model()->index(row, 0));
            QTest::mouseClick(f.LBMemo->viewport(), Qt::LeftButton, keys, shown.center());
        };
        click(3, Qt::NoModifier);
        QCOMPARE(f.SelectedRow(), 3);
        click(3, Qt::ControlModifier);
        QCOMPARE(f.SelectedRow(), 3);
        QCOMPARE(f.LBMemo->selectionModel()->selectedRows().size(), 1);
        click(5, Qt::ControlModifier);
        QCOMPARE(f.SelectedRow(), 5);
        QCOMPARE(f.LBMemo->selectionModel()->selectedRows().size(), 1);
        f.BreakPointToggle1Click();
        QVERIFY(f.IsBreakpoint(5));
    }

    void theColumnHeaderScrollsSidewaysWithTheRows() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        // A 300-character line makes the row wider than the view, so the listing can scroll
        // sideways.
        f.LoadCompiledImage(p->WriteImage("0000\r\n00 | " + QByteArray(300, 'x') + "\r\n"));
        QApplication::processEvents();
        QScrollBar* sideways = f.LBMemo->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 40);
        const int before = f.Label49->x();
        const int rowBefore = f.LBMemo->visualRect(f.LBMemo->model()->index(0, 0)).left();
        sideways->setValue(40);
        const int rowMoved =
            rowBefore - f.LBMemo->visualRect(f.LBMemo->model()->index(0, 0)).left();
        QVERIFY(rowMoved > 0);
        // The column header Label49 must move left by exactly as many pixels as the row did, and
        // it returns to its old x when scrolled back.
        QCOMPARE(before - f.Label49->x(), rowMoved);
        sideways->setValue(0);
        QCOMPARE(f.Label49->x(), before);
    }

    // No PDF viewer installed, or an opener that starts and then finds no program for the file
    // (xdg-open's "no method available"): the student is told where the manual is.
    void aManualThatNothingOpensIsNamed_data() {
        QTest::addColumn<bool>("openerStarts");
        QTest::newRow("no opener") << false;
        QTest::newRow("the opener fails after starting") << true;
    }
    void aManualThatNothingOpensIsNamed() {
        QFETCH(bool, openerStarts);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString programDir = p->dir.filePath("bin");
        QDir().mkpath(programDir);
        QVERIFY(WriteAll(programDir + "/help.pdf", "%PDF"));
        f.SetProgramDir(programDir + "/");
        // When openerStarts is false the opener refuses at once. When it is true it accepts the
        // URL and emits OpenFailed 20 ms later, as a viewer does when it fails after starting.
        p->about.SetOpener([&p, openerStarts](const QUrl& url) {
            if (openerStarts) {
                QTimer::singleShot(20, &p->about, [&p, url] { emit p->about.OpenFailed(url); });
            }
            return openerStarts;
        });
        QString reported;
        AnswerNextModal<QMessageBox>([&reported](QMessageBox* box) {
            reported = box->text();
            box->accept();
        });
        f.ToolButton4->click();
        // The report may come only after the delayed failure, so the test waits until it is set.
        QTRY_VERIFY(!reported.isEmpty());
        // The message must name the manual by its absolute path with native separators.
        QVERIFY(reported.contains(
            QDir::toNativeSeparators(QFileInfo(programDir + "/help.pdf").absoluteFilePath())));
    }

    void invalidImageIsReportedAndLeavesAnEmptyMachine() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        // This byte stands for a program loaded earlier, and it must be gone after the failed
        // load.
        p->state.Memory[0x20] = 0x55;
        QString shown;
        AnswerNextModal<TDlgMsg>([&shown](TDlgMsg* dialog) {
            shown = dialog->LaMsg->text();
            dialog->done(1);
        });
        // Unlike the four-digit headers above, this header has five digits, and the load reports
        // the file as invalid.
        f.LoadCompiledImage(p->WriteImage("01000\r\n00 |\r\n"));
        QVERIFY(shown.contains("File non valido"));
        QCOMPARE(p->state.Memory[0x20], 0);
        // The machine is left empty, and the listing still has one row per address with the
        // selection at 0.
        QCOMPARE(f.LBMemo->model()->rowCount(), 0x10000);
        QCOMPARE(f.SelectedRow(), 0);
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::MainFormTest)
#include "main_form_tests.moc"
