// Hostile cases through the real window: images and sources that no assembler or student would
// write on purpose, a megabyte of input, an assembler that prints without end, names a shell would
// misread, a disk that refuses a save. Each ends with its job done or a clear message; nothing
// hangs and no work is lost.
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "compile/assembler_driver.h"
#include "testing/echo_image.h"
#include "window/tests/window_fixture.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/resource.h>
#endif

namespace tarvix {

namespace {

// Answers the next dialog, message dialog or error report, and keeps what it said.
DialogScript::Step Read(QString& said) {
    return [&said](QWidget* modal) {
        if (auto* msg = qobject_cast<TDlgMsg*>(modal)) {
            said = msg->LaMsg->text();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said = box->text();
        }
        static_cast<QDialog*>(modal)->done(1);
    };
}

void Open(TMainForm& form, const QString& path) {
    DialogScript script({DialogScript::Choose(path)});
    form.TBOpenClick();
    QCOMPARE(script.Log().size(), 1);
}

// Every byte but NUL and the line ends, high ones first.
QByteArray BinaryGarbage() {
    QByteArray bytes;
    for (int b = 255; b > 0; --b) {
        if (b != '\r' && b != '\n') {
            bytes.append(static_cast<char>(b));
        }
    }
    return bytes;
}

// For its lifetime, no file can grow beyond the given size: a full disk, also for root. The signal
// the system sends a process that writes past the limit is ignored, so the write just fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
#ifdef Q_OS_UNIX
        if (bytes > 0) {
            getrlimit(RLIMIT_FSIZE, &m_saved);
            m_handler = signal(SIGXFSZ, SIG_IGN);
            rlimit limited = m_saved;
            limited.rlim_cur = static_cast<rlim_t>(bytes);
            m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
#endif
    }
    ~FileSizeLimit() {
#ifdef Q_OS_UNIX
        if (m_set) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            signal(SIGXFSZ, m_handler);
        }
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
#ifdef Q_OS_UNIX
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
#endif
    bool m_set = false;
};

}  // namespace

class HostileTest : public QObject {
    Q_OBJECT

private slots:
    // The window's load after a compile: loaded, or a message that names the file and the line,
    // with memory and listing cleared as for an invalid file.
    void imagesLoadOrNameTheFileAndLine_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("report");  // the class of the dialog shown, empty for none
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QByteArray>("bytes");  // loaded from address 0
        QTest::addColumn<bool>("runnable");     // the run buttons afterwards

        QByteArray tooLong = "0000\r\n";
        for (int i = 0; i <= 0x10000; ++i) {
            tooLong += "00 |\r\n";
        }
        QTest::newRow("65537 byte lines")
            << tooLong << "TDlgMsg" << QStringList{"File non valido", "riga 65538"} << QByteArray()
            << true;
        QTest::newRow("a byte line of 10 MB")
            << "0000\r\n41 | " + QByteArray(10 << 20, 'x') + "\r\n42 |\r\n"
            << QString() << QStringList() << QByteArray("AB") << true;
        QTest::newRow("binary garbage") << BinaryGarbage() << "TDlgMsg"
                                        << QStringList{"File non valido"} << QByteArray() << true;
        QTest::newRow("binary garbage after the header")
            << "0000\r\n" + BinaryGarbage() << "QMessageBox"
            << QStringList{QString::fromLatin1("'$\xFF\xFE' is not a valid integer value"),
                           "riga 2"}
            << QByteArray() << false;
        QTest::newRow("a NUL in the middle")
            << QByteArray("0000\r\n41 | A\r\n42 | B\0\r\n43 |\r\n", 26) << QString()
            << QStringList() << QByteArray("AB") << true;
    }
    void imagesLoadOrNameTheFileAndLine() {
        QFETCH(QByteArray, image);
        QFETCH(QString, report);
        QFETCH(QStringList, said);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, runnable);

        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        p->state.Memory[0x8000] = 0x55;  // an earlier program's byte
        const QString path = p->WriteImage(image, "ostile immagine.exx");
        QString shown;
        DialogScript script({Read(shown)});
        f.LoadCompiledImage(path);
        QCOMPARE(script.Log().size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty()) {
            QCOMPARE(script.Log()[0], report == "TDlgMsg" ? shown : report);
            // The message dialog lets a path wrap only after its separators.
            const QString native = QDir::toNativeSeparators(path);
            QVERIFY2(shown.contains(report == "TDlgMsg" ? PathsWrapAtSeparators(native) : native),
                     qPrintable(shown));
            for (const QString& part : said) {
                QVERIFY2(shown.contains(part), qPrintable(shown));
            }
        }
        QCOMPARE(f.TBPlaySingle->isEnabled(), runnable);
        QCOMPARE(p->state.Memory[0x8000], 0);
        QCOMPARE(f.LBMemo->model()->rowCount(), 0x10000);
        QCOMPARE(f.SelectedRow(), int(p->state.PC));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            QCOMPARE(p->state.Memory[i], std::uint8_t(bytes[i]));
            QCOMPARE(f.Listing().Kind(std::uint16_t(i)), RowKind::Image);
        }
        QCOMPARE(f.Listing().Kind(std::uint16_t(bytes.size())), RowKind::Empty);
        if (bytes.isEmpty()) {
            QCOMPARE(p->state.PC, 0);
            QCOMPARE(p->state.StartAddress, 0);
            QCOMPARE(std::count(p->state.Memory.begin(), p->state.Memory.end(), 0), 0x10000);
        }
        // A row shows at most 100 characters of the image's text, however long its line.
        const QString row0 = f.LBMemo->model()->index(0, 0).data().toString();
        QVERIFY2(row0.size() <= 26 + 2 + 13 + 100, qPrintable(row0.left(200)));
    }

    // Sources the window opens and saves back byte for byte (a lone CR becomes CR LF, as every
    // line end does).
    void sourcesOpenAndSaveBackByteForByte_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");

        QByteArray lines;
        while (lines.size() < (1 << 20)) {
            lines += "\tINC R1\t; una riga di un megabyte di sorgente\r\n";
        }
        QTest::newRow("a megabyte of lines") << lines << lines;
        const QByteArray line = "; " + QByteArray((1 << 20) - 2, 'x');
        QTest::newRow("one line of a megabyte") << line << line;
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n') {
                everyByte.append(static_cast<char>(b));
            }
            if (b % 32 == 31) {
                everyByte += "\r\n";
            }
        }
        QTest::newRow("every byte 0-255") << everyByte << everyByte;
        QTest::newRow("CR without LF")
            << QByteArray("\tINC R1\r\tHALT\r") << QByteArray("\tINC R1\r\n\tHALT\r\n");
        const QByteArray nul("\tINC R1\r\n\tHA\0LT\r\n", 17);
        QTest::newRow("a NUL in the middle") << nul << nul;
    }
    void sourcesOpenAndSaveBackByteForByte() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString path = p->dir.filePath("ostile.axx");
        QVERIFY(WriteAll(path, file));
        Open(f, path);
        QCOMPARE(f.CurrentFileName(), path);
        QVERIFY(!f.Modified());
        DialogScript none({});
        f.TBSaveClick();
        QCOMPARE(none.Log(), QStringList());
        QVERIFY(ReadAll(path) == saved);
    }

    // A program reads a megabyte of input character by character, with the caret left at the end
    // as after a paste. Each read costs the same however much input is left (a read once walked
    // the text up to the caret), so the steps of this test end at once instead of in minutes.
    void aMegabyteOfInputIsReadInOrder() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kEchoImage));
        const QString line = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789è");  // 37
        QString input;
        while (input.size() < (1 << 20)) {
            input += line + '\n';
        }
        f.Memo1->setPlainText(input);
        f.Memo1->SetCaret(f.Memo1->Lines().size());

        // Ten lines, each 37 characters and CR LF.
        const int lines = 10;
        for (int step = 0; step < lines * (line.size() + 2) * kStepsPerEcho; ++step) {
            f.TBPlaySingleClick();
        }
        const qsizetype read = lines * (line.size() + 1);
        QCOMPARE(f.Memo2->toPlainText(), input.left(read));
        QVERIFY(f.Memo1->toPlainText() == input.mid(read));
        QCOMPARE(f.Memo1->Caret(), f.Memo1->Lines().size());
    }

#ifdef Q_OS_UNIX
    // An assembler that prints ten megabytes: the compile ends, the message dialog shows the first
    // part and says the rest was cut, and the failing line is selected as usual.
    void aTenMegabyteAssemblerOutputIsCut() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString programDir = p->dir.filePath("program") + "/";
        QDir().mkpath(programDir);
        QVERIFY(WriteAll(programDir + "assembler",
                         "#!/bin/sh\nprintf 'ERROR AT LINE 2: '\n"
                         "head -c 10485760 /dev/zero | tr '\\0' x\n"));
        QFile::setPermissions(programDir + "assembler",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.SetProgramDir(programDir);
        const QString source = p->dir.filePath("p.axx");
        QVERIFY(WriteAll(source, "\tHALT\r\n\tHALT\r\n"));
        Open(f, source);

        QString shown;
        DialogScript script({Read(shown)});
        f.TBCompileClick();
        QCOMPARE(script.Log().size(), 1);
        QVERIFY(shown.startsWith("ERRORE!!!"));
        QVERIFY(shown.contains("Copilation ERROR"));
        QVERIFY(shown.contains("ERROR AT LINE 2: xxx"));
        QVERIFY2(shown.contains("troppo lungo"), qPrintable(shown.right(200)));
        QVERIFY(shown.size() < kMaxShownOutputCharacters + 500);
        QCOMPARE(f.Memo->textCursor().selectedText(), QString("\tHALT"));
        QVERIFY(!f.TBPlaySingle->isEnabled());
    }
#endif

    // A source whose folder and name hold what a shell would take for commands: it is assembled
    // and loaded, and nothing is run but the assembler.
    void compileOfASourceWithAHostilePath() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        const QString hostile = QStringLiteral("a b'&;%PATH% $(touch INJECTED) `touch INJECTED` è");
        const QString programDir = p->dir.filePath("program " + hostile) + "/";
        QDir().mkpath(programDir);
        QVERIFY(QFile::copy(TARVIX_ASSEMBLER_PATH, programDir + "assembler"));
        QFile::setPermissions(programDir + "assembler", QFile::permissions(TARVIX_ASSEMBLER_PATH));
        f.SetProgramDir(programDir);
        const QString sourceDir = p->dir.filePath("sources " + hostile);
        QDir().mkpath(sourceDir);
        const QString source = sourceDir + "/" + hostile + ".axx";
        QVERIFY(WriteAll(source, "\tLDIB 'A', R1\r\n\tOUTB R1\r\n\tHALT\r\n"));
        Open(f, source);
        QCOMPARE(f.CurrentFileName(), source);

        DialogScript none({});
        f.TBCompileClick();
        QCOMPARE(none.Log(), QStringList());
        QCOMPARE(f.PageControl1->currentIndex(), 1);
        QVERIFY(f.TBPlaySingle->isEnabled());
        QVERIFY(QFileInfo::exists(sourceDir + "/" + hostile + ".exx"));
        for (int step = 0; step < 3; ++step) {
            f.TBPlaySingleClick();
        }
        QCOMPARE(f.Memo2->toPlainText(), QString("A"));
        for (const QString& dir : {p->dir.path(), programDir, sourceDir, QDir::currentPath()}) {
            QVERIFY2(!QFileInfo::exists(dir + "/INJECTED"), qPrintable(dir));
        }
    }

    // A save that cannot be written: the file on disk stays as it was, the editor keeps the text
    // and its modified mark, and the error is shown.
    void failedSaveKeepsTheFileTheTextAndTheMark_data() {
        QTest::addColumn<QString>("place");
#ifdef Q_OS_UNIX
        QTest::newRow("full disk") << "full";
#endif
#ifdef Q_OS_LINUX
        // procfs is read-only for root too: it has no room for a new file, and a save never
        // writes into the old one but renames a new file over it.
        QTest::newRow("read-only file system, an existing file") << "link";
        QTest::newRow("read-only file system, a new file") << "new";
#endif
    }
    void failedSaveKeepsTheFileTheTextAndTheMark() {
        QFETCH(QString, place);
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QString path = p->dir.filePath("pieno.axx");
        if (place != "full") {
            QSaveFile probe("/proc/tarvix-probe.axx");
            if (probe.open(QIODevice::WriteOnly) && probe.commit()) {
                QFile::remove("/proc/tarvix-probe.axx");
                QSKIP("/proc takes new files here");
            }
        }
        if (place == "full") {
            QVERIFY(WriteAll(path, "\tHALT\r\n"));
        } else if (place == "link") {
            // A source that lives on the read-only file system, reached through a link.
            path = p->dir.filePath("sola lettura.axx");
            QVERIFY(QFile::link("/proc/version", path));
        } else {
            path = "/proc/tarvix ostile.axx";
        }
        const QByteArray before = ReadAll(path);
        if (place != "new") {
            Open(f, path);
        }
        QTest::keyClicks(f.Memo, "LAVORO ");
        f.Memo->appendPlainText(QString(100000, QLatin1Char('x')));
        const QString text = f.Memo->toPlainText();
        QVERIFY(f.Modified());

        QString shown;
        std::vector<DialogScript::Step> steps;
        if (place == "new") {
            steps.push_back(DialogScript::Choose(path));
        }
        steps.push_back(Read(shown));
        DialogScript script(steps);
        {
            FileSizeLimit full(place == "full" ? 4096 : 0);
            f.TBSaveClick();
        }
        QVERIFY(script.Finished());
        QCOMPARE(script.Log().last(), QString("QMessageBox"));
        QVERIFY2(shown.startsWith("Cannot create file " + QDir::toNativeSeparators(path)),
                 qPrintable(shown));
        QVERIFY(ReadAll(path) == before);
        QCOMPARE(f.Memo->toPlainText(), text);
        QVERIFY(f.Modified());
        QVERIFY(f.TBSave->isEnabled());
        if (place == "link") {
            QVERIFY(QFileInfo(path).isSymLink());
        }
        if (place != "new") {
            // No half-written copy is left beside the file.
            QCOMPARE(QDir(p->dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QFileInfo(path).fileName()});
        }
    }
};

}  // namespace tarvix

QTEST_MAIN(tarvix::HostileTest)
#include "hostile_tests.moc"
