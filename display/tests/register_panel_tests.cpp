/*
 * Drives a real RegisterPanel widget built over a MachineState it reads from, finding its labels
 * by object name. It checks the start-up texts, the geometry of the fixed-pitch layout, the
 * colours a refresh puts in each label's WindowText palette role, and the context-menu action that
 * switches R0-R15 between unsigned and signed decimals. The panel keeps its own last shown values
 * and change marks, reached through LastShown and ResetChangeMarks, so a test settles them before
 * the refresh it measures.
 */
#include <QAction>
#include <QLabel>
#include <QtTest>

#include "display/register_panel.h"

namespace tarvix {

class RegisterPanelTest : public QObject {
    Q_OBJECT

private:
    // Aborts the whole run through qFatal when a name is missing, so later calls never dereference
    // a null label.
    QLabel* Label(const RegisterPanel& panel, const char* name) {
        auto* label = panel.findChild<QLabel*>(QLatin1String(name));
        if (!label) {
            qFatal("no label %s", name);
        }
        return label;
    }
    static QColor TextColour(const QLabel* label) {
        return label->palette().color(QPalette::WindowText);
    }

private slots:
    // The context menu's toggle shows R0-R15 signed, keeping their colours, and back.
    void signedDecimalsFromTheMenu() {
        MachineState state;
        RegisterPanel panel(state);
        state.R[1] = 0xFFFF;
        state.ChangeMarks[1] = true;
        panel.RefreshMachineView();
        // FFFF with its mark set is red after the refresh; that colour is saved to show that the
        // signed toggle does not recolour the label.
        QCOMPARE(Label(panel, "LaEx1")->text(), QString("FFFF  1111111111111111  65535 . ."));
        const QColor red = TextColour(Label(panel, "LaEx1"));
        QAction* toggle = panel.SignedDecimalsAction();
        QVERIFY(panel.actions().contains(toggle));
        QCOMPARE(toggle->text(), QString("Decimali con segno"));
        QVERIFY(!toggle->isChecked());
        // Triggering the action rewrites the labels at once, without a refresh: FFFF reads -1 in
        // the same seven-column decimal field.
        toggle->trigger();
        QVERIFY(panel.SignedDecimals());
        QCOMPARE(Label(panel, "LaEx1")->text(), QString("FFFF  1111111111111111     -1 . ."));
        QCOMPARE(TextColour(Label(panel, "LaEx1")), red);
        state.R[2] = 0x8000;
        state.ChangeMarks[2] = true;
        panel.RefreshMachineView();  // a refresh keeps the view
        QCOMPARE(Label(panel, "LaEx2")->text(), QString("8000  1000000000000000 -32768 . ."));
        // Setting the view from code also unchecks the menu action, and the text returns to 65535.
        panel.SetSignedDecimals(false);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(Label(panel, "LaEx1")->text(), QString("FFFF  1111111111111111  65535 . ."));
    }

    // One row per label: headers and register names are fixed, while value labels read 0000 and
    // flags read 0 before any refresh.
    void StartUpTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const char* const fixed[][2] = {
            {"Label85", "SR   EXA   BIN               DEC"},
            {"Label46", "PR   EXA   BIN               DEC  ASCII"},
            {"Label1", "PC:"},
            {"Label4", "Flags:"},
            {"Label12", "R0:"},
            {"Label17", "R3:"},
            {"Label41", "R15:"},
            {"LaExPC", "0000"},
            {"LaExIR", "0000"},
            {"LaExSP", "0000"},
            {"LaEx0", "0000"},
            {"LaEx15", "0000"},
            {"LaFZ", "Z 0"},
            {"LaFN", "N 0"},
            {"LaFC", "C 0"},
            {"LaFV", "V 0"},
        };
        for (const auto& row : fixed) {
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
        }
    }

    void StartUpTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        MachineState state;
        RegisterPanel panel(state);
        auto* label = panel.findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
    }

    // Value columns start under the header's EXA, 8 pixels a character.
    void LabelsLineUp() {
        MachineState state;
        RegisterPanel panel(state);
        // The layout assumes a font of 8 pixels a character: 33 zeros, a full general register
        // line, must be 264 pixels wide.
        QCOMPARE(panel.size(), QSize(RegisterPanel::kWidth, RegisterPanel::kHeight));
        QCOMPARE(QFontMetrics(panel.font()).horizontalAdvance(QString(33, QLatin1Char('0'))),
                 33 * 8);
        QCOMPARE(Label(panel, "LaEx0")->pos(), QPoint(47, 136));
        // Register rows are 16 pixels apart starting at 136, so R15's name, on the sixteenth row,
        // sits at 136 + 240 = 376.
        QCOMPARE(Label(panel, "Label41")->pos(), QPoint(8, 136 + 16 * 15));
        QCOMPARE(Label(panel, "LaFV")->pos(), QPoint(186, 88));
        // Every label, fixed or value, must lie wholly inside the panel's own rectangle.
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            QVERIFY2(panel.rect().contains(label->geometry()), qPrintable(label->objectName()));
        }
    }

    void RefreshColoursTheLabels() {
        MachineState state;
        state.SP = MachineState::kInitialSP;
        RegisterPanel panel(state);
        // Matching the panel's last SP to the initial one and clearing the marks mirrors the
        // window's start-up, so the first refresh is black.
        panel.LastShown().SP = MachineState::kInitialSP;
        panel.ResetChangeMarks();
        panel.RefreshMachineView();

        // These are exact RGB values, because the refresh sets pure black, blue and red rather
        // than palette colours.
        const QColor black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0);
        QCOMPARE(Label(panel, "LaExSP")->text(), QStringLiteral("F000  1111000000000000  61440"));
        QCOMPARE(Label(panel, "LaEx3")->text(),
                 QStringLiteral("0000  0000000000000000      0 . ."));
        QCOMPARE(TextColour(Label(panel, "LaExSP")), black);
        QCOMPARE(TextColour(Label(panel, "LaFZ")), black);
        // Label85, the general register header, is blue from construction, not from any refresh.
        QCOMPARE(TextColour(Label(panel, "Label85")), blue);
        QCOMPARE(TextColour(Label(panel, "LaExPC")), panel.palette().color(QPalette::WindowText));

        // One step: R3 changed, R5 rewritten unchanged, a push, Z set.
        state.R[3] = 0x4142;
        state.ChangeMarks[3] = true;
        state.ChangeMarks[5] = true;
        state.SP = 0xF002;
        state.Z = true;
        // R3, changed and marked, is red; R5, marked but still 0, is blue; R4, untouched, is
        // black; SP moving from F000 to F002 and Z being set are both red.
        panel.RefreshMachineView();
        QCOMPARE(Label(panel, "LaEx3")->text(),
                 QStringLiteral("4142  0100000101000010  16706 A B"));
        QCOMPARE(TextColour(Label(panel, "LaEx3")), red);
        QCOMPARE(TextColour(Label(panel, "LaEx5")), blue);
        QCOMPARE(TextColour(Label(panel, "LaEx4")), black);
        QCOMPARE(TextColour(Label(panel, "LaExSP")), red);
        QCOMPARE(Label(panel, "LaFZ")->text(), QStringLiteral("Z 1"));
        QCOMPARE(TextColour(Label(panel, "LaFZ")), red);

        // Next step writes nothing: back to black, PC still window-coloured.
        state.PC = 2;
        panel.RefreshMachineView();
        for (const char* name : {"LaEx3", "LaEx5", "LaExSP", "LaFZ"}) {
            QCOMPARE(TextColour(Label(panel, name)), black);
        }
        QCOMPARE(TextColour(Label(panel, "LaExPC")), panel.palette().color(QPalette::WindowText));
        QCOMPARE(Label(panel, "LaExPC")->text(), QStringLiteral("0002  0000000000000010      2"));
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::RegisterPanelTest)
#include "register_panel_tests.moc"
