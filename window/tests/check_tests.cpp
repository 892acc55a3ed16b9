// "Verifica con le prove": the teacher's public tests run from the window, their results in the
// panel, a failed one tried in the machine.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include "display/buffer_box.h"
#include "window/check_panel.h"
#include "window/tests/window_fixture.h"

namespace tarvix {

namespace {

// Echoes the input; then R3 := R1 + R2, its low byte at 2100. A "!" read makes it loop for ever.
const QByteArray kEchoSum =
    "CICLO:  INB R4\r\n"
    "        TSTI\r\n"
    "        BNZ SOMMA\r\n"
    "        LDIB #33, R5\r\n"
    "        MOV R4, R6\r\n"
    "        SUB R5, R6\r\n"
    "        BZ GIRA\r\n"
    "        OUTB R4\r\n"
    "        BR CICLO\r\n"
    "GIRA:   BR GIRA\r\n"
    "SOMMA:  MOV R1, R3\r\n"
    "        ADD R2, R3\r\n"
    "        STB R3, 2100\r\n"
    "        HALT\r\n";

const QByteArray kSuite = R"(title = "Eco e somma"

[[test]]
name = "eco"
input = "ciao\n"
output = "ciao\n"

[[test]]
name = "eco con prefisso"
input = "ciao\n"
output = "Risultato: ciao\n"

[[test]]
name = "somma"
registers = { R1 = 2, R2 = 3 }
memory = { "2100" = [0xAA] }
expect_registers = { R3 = 6 }
expect_memory = { "2100" = [6] }
expect_flags = { Z = 1 }

[[test]]
name = "ciclo"
input = "!"
max_steps = 5000
output = ""

[[test]]
name = "nascosta"
input = "segreto\n"
output = "segreto\n"
hidden = true
)";

struct CheckFixture {
    CheckFixture() {
        f.SetProgramDir(ProgramDirWithAssembler(p->dir));
        QDir().mkpath(p->dir.filePath("esercizio"));
        source = p->dir.filePath("esercizio/eco.axx");
        suite = p->dir.filePath("esercizio/prove.toml");
        if (!WriteAll(source, kEchoSum) || !WriteAll(suite, kSuite)) {
            qFatal("test files not written");
        }
        DialogScript open({DialogScript::Choose(source)});
        f.TBOpenClick();
    }

    // Ctrl+T, answering the suite's file dialog when steps say so; waits for the results.
    void Check(std::vector<DialogScript::Step> steps = {}) {
        DialogScript script(std::move(steps));
        QTest::keyClick(f.Memo, Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!f.CheckRunning(), 20000);
        log = script.Log();
    }

    QString Results() const { return f.Verifica->Risultati->toPlainText(); }

    std::unique_ptr<Program> p = std::make_unique<Program>();
    TMainForm& f = p->form;
    QString source;
    QString suite;
    QStringList log;
};

}  // namespace

class CheckTests : public QObject {
    Q_OBJECT

private slots:
    void theButtonFollowsCompileAndTheTextsAreTheTables() {
        QFile file(QStringLiteral(TARVIX_TEXTS_JSON));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QVERIFY(!f.TBVerifica->isEnabled());
        QCOMPARE(f.PageControl1->count(), 2);  // no tab until a check runs
        f.Memo->setPlainText("HALT\r\n");
        QVERIFY(f.TBVerifica->isEnabled());
        const QJsonObject texts = table["check"].toObject();
        QCOMPARE(f.Verifica->ScegliProve->text(), texts["choose"].toString());
        QCOMPARE(f.Verifica->VerificaAncora->text(), texts["again"].toString());
        QCOMPARE(f.Verifica->Chiudi->text(), texts["close"].toString());
    }

    void runsTheVisibleTestsAndRemembersTheSuite() {
        CheckFixture c;
        c.Check({DialogScript::Choose(c.suite)});
        QCOMPARE(c.log, QStringList{"QFileDialog"});
        QCOMPARE(c.f.PageControl1->currentWidget(), c.f.Verifica);
        QCOMPARE(c.f.PageControl1->tabText(2), QStringLiteral("Verifica"));
        const QString results = c.Results();
        for (const char* part :
             {"Prove superate: 1 su 4 \u2014 punti: 1 su 4",
              "Una prova nascosta non è eseguita qui", "eco: superata, 1 su 1 punto",
              "eco con prefisso: uscita diversa",
              "uscita, riga 1: attesa «Risultato: ciao», ottenuta «ciao»",
              "somma: registri diversi", "R3: atteso 0006 (6), ottenuto 0005 (5)",
              "memoria 2100: atteso 06 (6), ottenuto 05 (5)", "flag Z: atteso 1, ottenuto 0",
              "ciclo: limite di passi", "nessun HALT entro 5000 istruzioni"}) {
            QVERIFY2(results.contains(QString::fromUtf8(part)), part);
        }
        QVERIFY(!results.contains("segreto"));
        QVERIFY(!results.contains("nascosta:"));

        // The same folder's suite is not asked for again; the results are the same.
        c.Check();
        QCOMPARE(c.log, QStringList{});
        QCOMPARE(c.Results(), results);
        QCOMPARE(c.f.PageControl1->count(), 3);

        // Esc closes the panel.
        QTest::keyClick(c.f.Verifica->Risultati, Qt::Key_Escape);
        QCOMPARE(c.f.PageControl1->count(), 2);
    }

    void aFailedTestIsTriedInTheMachine() {
        CheckFixture c;
        c.Check({DialogScript::Choose(c.suite)});
        // What an earlier run left, which the test's start must not keep.
        c.f.Memo1->setPlainText("altro");
        emit c.f.Verifica->TryTest(2);  // "somma": R1 = 2, R2 = 3, 2100 = AA
        QCOMPARE(c.f.PageControl1->currentIndex(), 1);
        QCOMPARE(c.p->session.State().R[1], 2);
        QCOMPARE(c.p->session.State().R[2], 3);
        QCOMPARE(c.p->session.State().Memory[0x2100], 0xAA);
        QCOMPARE(c.p->session.State().PC, c.p->session.State().StartAddress);
        QVERIFY(c.f.TBPlaySingle->isEnabled());
        QVERIFY(c.f.Memo1->toPlainText().isEmpty());
        while (!c.p->session.Halted()) {
            c.f.TBPlaySingleClick();
        }
        QCOMPARE(c.p->session.State().R[3], 5);  // what the check said

        emit c.f.Verifica->TryTest(1);  // "eco con prefisso": the input in its box
        QCOMPARE(c.f.Memo1->toPlainText(), QStringLiteral("ciao\n"));
        c.f.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
        c.f.TBPlayClick();
        QTRY_VERIFY(c.p->session.Halted());
        QCOMPARE(c.f.Memo2->toPlainText(), QStringLiteral("ciao\n"));

        // After an edit the results are an older text's: trying one says so and loads nothing.
        c.f.Memo->moveCursor(QTextCursor::End);
        c.f.Memo->insertPlainText("; nota\r\n");
        DialogScript changed({DialogScript::Answer(1)});
        emit c.f.Verifica->TryTest(2);
        QVERIFY2(changed.Log().join(' ').contains("cambiato dopo la verifica"),
                 qPrintable(changed.Log().join(' ')));
        QCOMPARE(c.p->session.State().R[1], 0);
    }

    void aBrokenSuiteGetsTheGradersMessage() {
        CheckFixture c;
        QVERIFY(WriteAll(c.suite, "[[test]]\nname = \"x\"\ninput = 3\noutput = \"\"\n"));
        c.Check({DialogScript::Choose(c.suite)});
        QVERIFY2(c.Results().contains("prove.toml:3: campo test[1].input: deve essere un testo"),
                 qPrintable(c.Results()));
        // Another suite is chosen from the panel and the check runs again.
        const QString other = c.p->dir.filePath("esercizio/altre.toml");
        QVERIFY(WriteAll(other, "[[test]]\nname = \"eco\"\ninput = \"a\"\noutput = \"a\"\n"));
        DialogScript choose({DialogScript::Choose(other)});
        c.f.Verifica->ScegliProve->click();
        QTRY_VERIFY_WITH_TIMEOUT(!c.f.CheckRunning(), 20000);
        QVERIFY2(c.Results().contains("Prove superate: 1 su 1"), qPrintable(c.Results()));
    }

    void aLongCheckKeepsTheWindowAnsweringAndStopsWhenClosed() {
        CheckFixture c;
        QVERIFY(WriteAll(c.suite,
                         "[[test]]\nname = \"ciclo\"\ninput = \"!\"\noutput = \"\"\n"
                         "max_steps = 1000000000\n"));
        DialogScript script({DialogScript::Choose(c.suite)});
        QTest::keyClick(c.f.Memo, Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY(c.f.CheckRunning());
        QVERIFY(c.f.Verifica->Progress->isVisible());
        // No result of an earlier check stays to be clicked while this one runs.
        QVERIFY(c.f.Verifica->Risultati->toPlainText().isEmpty());
        // A second Ctrl+T does nothing: no compile, no dialog.
        QTest::keyClick(c.f.Memo, Qt::Key_T, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(script.Log(), QStringList{"QFileDialog"});
        // The window still steps the program.
        c.f.TBPlaySingleClick();
        QCOMPARE(c.p->session.Executed(), 1u);
        QTest::keyClick(c.f.Verifica->Risultati, Qt::Key_Escape);
        QVERIFY(!c.f.CheckRunning());
        QCOMPARE(c.f.PageControl1->count(), 2);
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::CheckTests)
#include "check_tests.moc"
