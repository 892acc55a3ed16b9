#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs_tests.h"
#include "modal.h"

using tarvix::TAddrInput;
using tarvix::TInputStringa;
using tarvix::test::ExecAnswered;
using tarvix::test::PressKey;

namespace {

// What an input dialog offered when it came up.
struct Offer {
    QString text;
    QString selected;
    bool ticked = false;
    bool editFocused = false;
};

}  // namespace

class TestInputDialogs : public QObject {
    Q_OBJECT

private slots:
    // Three uses of one dialog: the field holds four characters at most, and the last entry comes
    // back selected, so typing replaces it, whatever the previous answer was.
    void addressIsKeptAndSelected() {
        TAddrInput dialog;
        Offer offer;
        auto answerWith = [&](const QString& typed, Qt::Key key) {
            return ExecAnswered(dialog, [&, typed, key](QDialog&) {
                offer = {dialog.Edit1->text(), dialog.Edit1->selectedText(), false,
                         dialog.focusWidget() == dialog.Edit1};
                QTest::keyClicks(dialog.Edit1, typed);
                PressKey(dialog, key);
            });
        };

        QCOMPARE(answerWith(QStringLiteral("12345"), Qt::Key_Return), 1);
        QVERIFY(offer.editFocused);
        QCOMPARE(offer.text, QString());
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("1234"));

        QCOMPARE(answerWith(QStringLiteral("A0"), Qt::Key_Escape), 3);
        QVERIFY(offer.editFocused);
        QCOMPARE(offer.text, QStringLiteral("1234"));
        QCOMPARE(offer.selected, QStringLiteral("1234"));
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("A0"));

        const int closed = ExecAnswered(dialog, [&](QDialog&) {
            offer.selected = dialog.Edit1->selectedText();
            dialog.close();
        });
        QCOMPARE(closed, 2);
        QCOMPARE(offer.selected, QStringLiteral("A0"));
    }

    // Each use starts empty and ticked, even after a use that typed a string and cleared the tick.
    void stringStartsEmptyAndTicked() {
        TInputStringa dialog;
        for (int use = 0; use < 2; ++use) {
            Offer offer;
            const int result = ExecAnswered(dialog, [&](QDialog&) {
                offer = {dialog.Edit1->text(),
                         {},
                         dialog.CheckBox1->isChecked(),
                         dialog.focusWidget() == dialog.Edit1};
                QTest::keyClicks(dialog.Edit1, QStringLiteral("Ciao, mondo"));
                dialog.CheckBox1->setChecked(false);
                PressKey(dialog, use == 0 ? Qt::Key_Return : Qt::Key_Escape);
            });
            QCOMPARE(result, use == 0 ? 1 : 3);
            QCOMPARE(offer.text, QString());
            QVERIFY(offer.ticked);
            QVERIFY(offer.editFocused);
            // What the caller reads after the answer.
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("Ciao, mondo"));
            QVERIFY(!dialog.CheckBox1->isChecked());
        }
    }
};

int RunInputDialogTests(int argc, char** argv) {
    TestInputDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputs.moc"
