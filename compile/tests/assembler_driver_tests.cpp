/*
 * Tests for CompileWithAssembler, run against shell scripts that stand in for the assembler and,
 * when TARVIX_ASSEMBLER_PATH is defined, against the project's own assembler. CompileTest owns a
 * program directory and a source directory. Each test first installs an assembler and a source,
 * then calls Compile, which checks after every run that no temporary file is left and that the
 * program directory is current. The fixture restores the current directory at teardown, because
 * every compile leaves its work directory current. DriverTest only adds a skip on Windows, where
 * the scripts cannot run.
 */
#include <gtest/gtest.h>

#include "testing/qstring_printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include "compile/assembler_driver.h"
#include "testing/file_bytes.h"

namespace tarvix {
namespace {

// A fake assembler that keeps the contract: the image is the source itself, so a test sees which
// file was assembled, and "ran" shows that it was run at all.
const char kGoodAssembler[] =
    "#!/bin/sh\n"
    "[ \"$1\" = TmpAsmFile ] || { echo \"wrong argument: $1\"; exit 1; }\n"
    "touch ran\n"
    "cp TmpAsmFile.axx TmpAsmFile.exx\n"
    "echo 12 byte\n";

// Every compile gets a program directory whose name a shell would misread.
class CompileTest : public ::testing::Test {
protected:
    // Both temporary directories must exist before any file is written. The current directory is
    // saved here because each compile changes it.
    void SetUp() override {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(m_sources.isValid());
        m_savedCurrent = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(m_savedCurrent); }

    QString ProgramFile(const QString& name) const { return m_program.filePath(name); }
    QString SourceFile(const QString& name) const { return m_sources.filePath(name); }

    // Passing executable as false leaves only owner read and write, so the script exists but
    // cannot be started. The NotStarted case relies on this.
    void InstallAssembler(const QByteArray& script, bool executable = true) {
        ASSERT_TRUE(WriteAll(ProgramFile("assembler"), script));
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        QFile::setPermissions(ProgramFile("assembler"), permissions);
    }

    // The default source is one HALT line with CR LF, enough for any fake assembler that just
    // copies it.
    QString InstallSource(const QString& name, const QByteArray& text = "\tHALT\r\n") {
        EXPECT_TRUE(WriteAll(SourceFile(name), text));
        return SourceFile(name);
    }

    // Every compile is followed by the same two checks: none of the four temporaries remains in
    // the program directory, and that directory is current. A test need not repeat them.
    CompileResult Compile(const QString& sourceName, int timeoutMs = kAssemblerTimeoutMs) {
        CompileResult result = CompileWithAssembler(m_program.path(), sourceName, timeoutMs);
        ExpectNoTemporaries();
        EXPECT_EQ(QDir::currentPath(), QDir(m_program.path()).absolutePath());
        return result;
    }

    void ExpectNoTemporaries() const {
        for (const char* name : {kBatchName, kOutputName, kTmpImageName, kTmpSourceName}) {
            EXPECT_FALSE(QFile::exists(ProgramFile(name))) << name << " left behind";
        }
    }

#ifdef _WIN32
    // The directory name holds shell metacharacters, so a driver that built a command line from
    // the path would break. Windows names cannot hold a double quote, so that one is dropped
    // there.
    QTemporaryDir m_program{QDir::tempPath() + QStringLiteral("/tarvix prog &;%'è $(x)-XXXXXX")};
#else
    QTemporaryDir m_program{QDir::tempPath() + QStringLiteral("/tarvix prog &;%'\"è $(x)-XXXXXX")};
#endif
    QTemporaryDir m_sources;
    QString m_savedCurrent;
};

class DriverTest : public CompileTest {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the fake assemblers are shell scripts";
#endif
        CompileTest::SetUp();
    }
};

TEST_F(DriverTest, SuccessCopiesTheImageBesideTheSource) {
    InstallAssembler(kGoodAssembler);
    const QString source = InstallSource("prog.axx", "\tLDI 41, R1\r\n\tHALT\r\n");
    const CompileResult result = Compile(source);
    EXPECT_EQ(result.outcome, CompileOutcome::Success) << result.message.toStdString();
    EXPECT_EQ(result.outputText, QStringLiteral("12 byte\r\n"));
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.imagePath, SourceFile("prog.exx"));
    EXPECT_EQ(ReadAll(SourceFile("prog.exx")), "\tLDI 41, R1\r\n\tHALT\r\n");
    // The batch file is written for the run and removed afterwards, so it must not be readable
    // once the compile ends.
    EXPECT_EQ(ReadAll(ProgramFile("Batch.bat")), kUnreadable);
}

TEST_F(DriverTest, OutputLengthDecides) {
    struct Case {
        const char* printed;
        CompileOutcome outcome;
    };
    const Case cases[] = {
        {"1234567890123456789012345678901234", CompileOutcome::Success},          // 36 with CR LF
        {"12345678901234567890123456789012345", CompileOutcome::AssemblyFailed},  // 37
        {"", CompileOutcome::Success},
    };
    const QString source = InstallSource("p.axx");
    for (const Case& c : cases) {
        // The assembler is reinstalled for each case with its own line. Every variant copies the
        // image, so only the output length can make a case fail.
        InstallAssembler(
            QByteArray("#!/bin/sh\ncp TmpAsmFile.axx TmpAsmFile.exx\nprintf '%s\\n' '") +
            c.printed + "'\n");
        const CompileResult result = Compile(source);
        EXPECT_EQ(result.outcome, c.outcome) << c.printed;
    }
}

TEST_F(DriverTest, AssemblyErrorShowsTheWholeOutput) {
    // The script exits with 1, yet the outcome below comes from the output being longer than 36
    // characters. In printf, \047 prints a single quote, which is why 'MOVE' appears in the
    // expected text.
    InstallAssembler(
        "#!/bin/sh\n"
        "rm -f TmpAsmFile.exx\n"
        "printf 'ERROR AT LINE 2: operazione sconosciuta \\047MOVE\\047\\n  MOVE R1, R2\\n'\n"
        "exit 1\n");
    const QString source = InstallSource("p.axx", "\tHALT\r\n  MOVE R1, R2\r\n");
    ASSERT_TRUE(WriteAll(SourceFile("p.exx"), "older image"));
    const CompileResult result = Compile(source);
    ASSERT_EQ(result.outcome, CompileOutcome::AssemblyFailed);
    const QString output =
        QStringLiteral("ERROR AT LINE 2: operazione sconosciuta 'MOVE'\r\n  MOVE R1, R2\r\n");
    EXPECT_EQ(result.outputText, output);
    EXPECT_EQ(result.message, QStringLiteral("Copilation ERROR\n\r\n\r") + output);
    EXPECT_EQ(ErrorLineNumber(result.outputText), 2);
    // A failed assembly leaves the image already beside the source untouched.
    EXPECT_EQ(ReadAll(SourceFile("p.exx")), "older image");
}

// The mended failures: each one a failure with its own message, never the success path.
TEST_F(DriverTest, AssemblerThatDidNotDoItsJobIsAFailure) {
    struct Case {
        const char* name;
        QByteArray script;  // empty: no assembler at all
        bool executable;
        CompileOutcome outcome;
        const char* said;  // in the message
    };
    // "crashes" sends SIGSEGV to its own shell, so the message reports signal 11. "no image"
    // prints a short output that would pass the length rule, but writes no image, and its standard
    // error text must reach the message. "bad interpreter" names a shell that does not exist.
    const Case cases[] = {
        {"missing", "", true, CompileOutcome::AssemblerNotFound, "non è stato trovato"},
        {"not executable", kGoodAssembler, false, CompileOutcome::NotStarted,
         "non può essere eseguito"},
        {"crashes", "#!/bin/sh\necho partial\nkill -SEGV $$\n", true, CompileOutcome::Crashed,
         "segnale 11"},
        {"no image", "#!/bin/sh\necho ok\necho disco pieno >&2\n", true, CompileOutcome::NoImage,
         "disco pieno"},
        {"bad interpreter", "#!/no/such/shell\n", true, CompileOutcome::NotStarted,
         "non può essere eseguito"},
    };
    const QString source = InstallSource("p.axx");
    for (const Case& c : cases) {
        // The previous case's assembler is removed, so that "missing" really has none.
        QFile::remove(ProgramFile("assembler"));
        if (!c.script.isEmpty()) {
            InstallAssembler(c.script, c.executable);
        }
        ASSERT_TRUE(WriteAll(SourceFile("p.exx"), "older image"));
        // A stale image of an interrupted run must not pass for this run's.
        ASSERT_TRUE(WriteAll(ProgramFile(kTmpImageName), "stale image"));
        const CompileResult result = Compile(source);
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.said)))
            << c.name << ": " << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("Nessuna immagine è stata caricata")))
            << c.name;
        EXPECT_TRUE(result.message.contains(QDir::toNativeSeparators(SourceFile("p.exx"))))
            << c.name << ": the older image is named as not updated";
        EXPECT_EQ(ReadAll(SourceFile("p.exx")), "older image") << c.name;
    }
}

// An assembler that prints ten megabytes, on one line or many, on either stream: the compile ends
// with its outcome, the line number is still read from the whole output, and the message shows
// only its first part, with a line saying it was cut.
TEST_F(DriverTest, TenMegabytesOfOutputAreCutInTheMessage) {
    // This pipeline writes 10485760 bytes of 'x' with no line break at all.
    const QByteArray tenMegabytes = "head -c 10485760 /dev/zero | tr '\\0' x";
    struct Case {
        const char* name;
        QByteArray script;
        CompileOutcome outcome;
    };
    const Case cases[] = {
        {"one line", "printf 'ERROR AT LINE 2: '\n" + tenMegabytes + "\n",
         CompileOutcome::AssemblyFailed},
        {"many lines", "yes 'ERROR AT LINE 2: again' | head -c 10485760\n",
         CompileOutcome::AssemblyFailed},
        {"then a crash", "echo 'ERROR AT LINE 2:'\n" + tenMegabytes + "\nkill -SEGV $$\n",
         CompileOutcome::Crashed},
        {"on standard error", tenMegabytes + " >&2\n", CompileOutcome::NoImage},
    };
    const QString source = InstallSource("p.axx", "\tHALT\r\n\tHALT\r\n");
    for (const Case& c : cases) {
        InstallAssembler("#!/bin/sh\n" + c.script);
        const CompileResult result = Compile(source);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The captured text is kept whole, on whichever stream it came. Only the shown message is
        // cut.
        EXPECT_GE(result.outputText.size() + result.errorOutput.size(), 10485760) << c.name;
        if (c.outcome != CompileOutcome::NoImage) {
            EXPECT_EQ(ErrorLineNumber(result.outputText), 2) << c.name;
        }
        // The limit has 1000 characters of slack for the headline and the notes around the cut
        // output.
        EXPECT_LT(result.message.size(), kMaxShownOutputCharacters + 1000) << c.name;
        EXPECT_TRUE(result.message.contains(QStringLiteral("troppo lungo"))) << c.name;
        // "... i primi 5.995 caratteri su 10.485.777."
        const qsizetype whole =
            result.outputText.size() +
            (c.outcome == CompileOutcome::AssemblyFailed ? 0 : result.errorOutput.size());
        // The Italian locale formats the total with dot thousands separators, as the message does.
        EXPECT_TRUE(result.message.contains(QLocale(QLocale::Italian).toString(whole))) << c.name;
    }
}

TEST_F(DriverTest, HungAssemblerIsStoppedWithItsShell) {
    // The script records its PID, then execs sleep, so the sleeping process keeps that PID. This
    // checks that the assembler itself is killed, not only the interpreter.
    InstallAssembler("#!/bin/sh\necho $$ > hung.pid\necho waiting\nexec sleep 30\n");
    const QString source = InstallSource("p.axx");
    const CompileResult result = Compile(source, 300);
    EXPECT_EQ(result.outcome, CompileOutcome::TimedOut);
    // A 300 ms limit is reported in Italian as "0,3 secondi", with a decimal comma.
    EXPECT_TRUE(result.message.contains(QStringLiteral("0,3 secondi")))
        << result.message.toStdString();
    // Output captured before the kill is still shown.
    EXPECT_TRUE(result.message.contains(QStringLiteral("waiting")));
#ifndef _WIN32
    // The assembler itself is gone (or a zombie waiting to be reaped), not left running. The
    // kill is delivered asynchronously, so give it a moment; a survivor would still be there.
    const QByteArray pid = ReadAll(ProgramFile("hung.pid")).trimmed();
    const QString statPath = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid));
    QByteArray stat;
    // The state is polled every 10 ms for up to 10 seconds. In the stat line, the process state
    // follows ") ", and Z marks a zombie.
    QDeadlineTimer deadline(10000);
    do {
        stat = ReadAll(statPath);
        if (stat == kUnreadable || stat.contains(") Z ")) {
            break;
        }
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    EXPECT_TRUE(stat == kUnreadable || stat.contains(") Z ")) << stat.toStdString();
#endif
}

TEST_F(DriverTest, MissingSourceIsNotAssembled) {
    InstallAssembler(kGoodAssembler);
    // A leftover temporary source must not be assembled instead.
    ASSERT_TRUE(WriteAll(ProgramFile(kTmpSourceName), "\tSTALE\r\n"));
    // The source does not exist, so the stale temporary source written above is the only thing
    // that could be assembled.
    const CompileResult result = Compile(SourceFile("missing.axx"));
    EXPECT_EQ(result.outcome, CompileOutcome::SourceUnreadable);
    EXPECT_TRUE(result.message.contains(QDir::toNativeSeparators(SourceFile("missing.axx"))));
    EXPECT_FALSE(result.message.contains(QStringLiteral("L'assembler")));  // it never ran
    // The fake assembler touches "ran" whenever it runs, so a missing "ran" shows it was never
    // started.
    EXPECT_FALSE(QFile::exists(ProgramFile("ran")));
    EXPECT_FALSE(QFile::exists(SourceFile("missing.exx")));
}

TEST_F(DriverTest, NamesAreNeverPartOfACommand) {
    InstallAssembler(kGoodAssembler);
    // The name has a .txt extension. The driver swaps it for .axx, so the file read is the .axx
    // one installed below, and the image gets .exx.
    const QString name = QStringLiteral("a b'\"&;%PATH% $(touch INJECTED) `touch INJECTED` è.txt");
    const QString source =
        InstallSource(QStringLiteral("a b'\"&;%PATH% $(touch INJECTED) "
                                     "`touch INJECTED` è.axx"));
    const CompileResult result = Compile(SourceFile(name));
    EXPECT_EQ(result.outcome, CompileOutcome::Success) << result.message.toStdString();
    EXPECT_EQ(ReadAll(QString(source).replace(".axx", ".exx")), "\tHALT\r\n");
    // The command substitutions in the name would create INJECTED if the name ever reached a
    // shell, in either directory.
    EXPECT_FALSE(QFile::exists(ProgramFile("INJECTED")));
    EXPECT_FALSE(QFile::exists(SourceFile("INJECTED")));
}

TEST_F(DriverTest, EmptySourceNameIsTakenFromTheCurrentDirectory) {
    InstallAssembler(kGoodAssembler);
    InstallSource(".axx", "\tNOP\r\n");
    QDir::setCurrent(m_sources.path());
    // An empty name gives an empty base, so the source is ".axx" in the current directory and the
    // image is ".exx" beside it.
    const CompileResult result = Compile(QString());
    EXPECT_EQ(result.outcome, CompileOutcome::Success) << result.message.toStdString();
    EXPECT_EQ(ReadAll(SourceFile(".exx")), "\tNOP\r\n");
}

#ifdef TARVIX_ASSEMBLER_PATH
// The project's own assembler, copied into the program directory as the window finds it.
class RealAssemblerTest : public CompileTest {
protected:
    void SetUp() override {
        CompileTest::SetUp();
        // The assembler is copied into the program directory under its own file name, where the
        // driver looks first.
        const QString name = QFileInfo(QStringLiteral(TARVIX_ASSEMBLER_PATH)).fileName();
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVIX_ASSEMBLER_PATH), ProgramFile(name)));
    }
};

TEST_F(RealAssemblerTest, CompilesAndReportsErrors) {
    const QString good = InstallSource("ciao.axx",
                                       "\tLDIB 'A', R1\r\n"
                                       "\tOUTB R1\r\n"
                                       "\tHALT\r\n");
    const CompileResult ok = Compile(good);
    ASSERT_EQ(ok.outcome, CompileOutcome::Success) << ok.message.toStdString();
    EXPECT_TRUE(ReadAll(SourceFile("ciao.exx")).startsWith("0000\r\n"));

    const QString bad = InstallSource("errore.axx", "\tHALT\r\n\r\n\tMOVE R1, R2\r\n");
    const CompileResult failed = Compile(bad);
    ASSERT_EQ(failed.outcome, CompileOutcome::AssemblyFailed);
    EXPECT_EQ(ErrorLineNumber(failed.outputText), 3);
    EXPECT_FALSE(QFile::exists(SourceFile("errore.exx")));
}

// The cut of long outputs never reaches the project's own assembler: its longest report, 20
// errors with long messages on long, six-digit lines, is shown whole.
TEST_F(RealAssemblerTest, ItsLongestReportIsShownWhole) {
    QByteArray text = QByteArray("\r\n").repeated(200000);
    for (int i = 0; i < 30; ++i) {
        text += "\tLDI R1, 5 ; " + QByteArray(200, 'c') + "\r\n";
    }
    const CompileResult result = Compile(InstallSource("lunga.axx", text));
    ASSERT_EQ(result.outcome, CompileOutcome::AssemblyFailed);
    EXPECT_EQ(ErrorLineNumber(result.outputText), 200001);
    // The message equals the headline plus the whole output, so no cut was applied.
    EXPECT_EQ(result.message, QStringLiteral("Copilation ERROR\n\r\n\r") + result.outputText);
    EXPECT_TRUE(result.outputText.contains(QStringLiteral("mostrati i primi 20")));
}

// An installed program lives in a folder the student cannot write: the assembler is still taken
// from there, the temporary files go to a folder of the user's own.
TEST_F(RealAssemblerTest, CompilesInAWorkFolderApartFromTheProgram) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString source = InstallSource("ciao.axx", "\tHALT\r\n");
    // The work directory is passed explicitly, so the temporaries go there while the assembler is
    // still taken from the program directory.
    const CompileResult result =
        CompileWithAssembler(m_program.path(), source, kAssemblerTimeoutMs, work.path());
    EXPECT_EQ(result.outcome, CompileOutcome::Success) << result.message.toStdString();
    EXPECT_TRUE(QFile::exists(SourceFile("ciao.exx")));
    // The work directory, not the program directory, is left current and empty, and the program
    // directory is still checked for temporaries.
    EXPECT_EQ(QDir::currentPath(), QDir(work.path()).absolutePath());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty()) << "temporary files left";
    ExpectNoTemporaries();
}

TEST_F(CompileTest, WorkFolderIsTheProgramsUnlessItCannotBeWritten) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // XDG_DATA_HOME points at a temporary home, so the fallback folder is created inside it rather
    // than in the user's real data folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // A writable program directory is used as the work directory.
    EXPECT_EQ(CompileWorkDir(m_program.path()), m_program.path());
    // Not a folder that can be written (root may write a read-only one, so this is the check
    // that runs everywhere).
    const QString work = CompileWorkDir(ProgramFile("no such folder"));
    qunsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(work.isEmpty());
    EXPECT_TRUE(work.startsWith(home.path())) << work.toStdString();
    EXPECT_TRUE(QFileInfo(work).isDir() && QFileInfo(work).isWritable());
}
#endif

}  // namespace
}  // namespace tarvix

// One QCoreApplication exists for the whole run, created before any test starts.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
