#include "compile/assembler_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>
#include <string>

#include "core/text.h"
#include "editor/source_file.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace tarvix {

namespace {

const char* const kTemporaries[] = {kBatchName, kOutputName, kTmpImageName, kTmpSourceName};

QString NativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Removes the temporary files when the compile ends, whichever way it ends.
class TemporaryFiles {
public:
    explicit TemporaryFiles(const QDir& dir) : m_dir(dir) {}
    ~TemporaryFiles() { RemoveAll(); }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The first file that is still there afterwards, or an empty name.
    QString RemoveAll() const {
        QString stuck;
        for (const char* name : kTemporaries) {
            const QString path = Path(name);
            if (!QFile::remove(path) && QFileInfo::exists(path) && stuck.isEmpty()) {
                stuck = path;
            }
        }
        return stuck;
    }

private:
    QDir m_dir;
};

QString CannotCreate(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file %1\n\r%2").arg(NativePath(path), reason);
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* reason) {
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(bytes) == bytes.size() && file.flush();
    if (!ok) {
        *reason = file.errorString();
    }
    return ok;
}

// The interpreter's messages are in the system's encoding, unlike the assembler's 8-bit output.
QString ErrorTextFromBytes(const QByteArray& bytes) {
    QString text = QString::fromLocal8Bit(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The batch file's interpreter, with the program's directory first on the search path so that
// the `assembler` built beside the environment is the one that runs.
void PrepareInterpreter(QProcess& process, const QString& programDir, const QString& workDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString searchPath = environment.value(QStringLiteral("PATH"));
    // A directory holding the list separator cannot be a search path entry; the current
    // directory is the same place.
    QString first = NativePath(programDir);
    if (first.contains(QDir::listSeparator())) {
        first = QStringLiteral(".");
    }
    environment.insert(QStringLiteral("PATH"),
                       searchPath.isEmpty() ? first : first + QDir::listSeparator() + searchPath);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());  // an assembler reading input ends
#ifdef Q_OS_WIN
    process.setProgram(environment.value(QStringLiteral("ComSpec"), QStringLiteral("cmd.exe")));
    process.setArguments({QStringLiteral("/c"), QString::fromLatin1(kBatchName)});
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#else
    // The batch file's line without its CR LF: run as a file, sh would take the CR as the last
    // character of the name "Output.txt".
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), QString::fromLatin1(kBatchLine).trimmed()});
    // A group of its own, so that a hung assembler can be stopped together with its shell.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
}

void Stop(QProcess& process) {
#ifndef Q_OS_WIN
    if (const qint64 pid = process.processId(); pid > 0) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
#endif
    process.kill();
    process.waitForFinished(5000);
}

// How the interpreter reports an assembler that did not run or did not end by itself.
bool NotFoundCode(int code) {
#ifdef Q_OS_WIN
    return code == 9009;
#else
    return code == 127;
#endif
}

bool NotExecutableCode(int code) {
#ifdef Q_OS_WIN
    Q_UNUSED(code);
    return false;
#else
    return code == 126;
#endif
}

// Shells differ in the code for a program that is there but cannot run, so look at the file.
bool AssemblerFileExists(const QDir& dir) {
#ifdef Q_OS_WIN
    return QFileInfo::exists(dir.filePath(QStringLiteral("assembler.exe")));
#else
    return QFileInfo::exists(dir.filePath(QStringLiteral("assembler")));
#endif
}

bool CrashCode(int code) {
#ifdef Q_OS_WIN
    return static_cast<quint32>(code) >= 0xC0000000u;  // an NTSTATUS error
#else
    return code > 128 && code < 128 + 65;  // the shell's 128 + signal number
#endif
}

QString CrashDescription(bool crashExit, int code) {
    if (crashExit) {
        return QStringLiteral("il processo è stato terminato dal sistema");
    }
#ifdef Q_OS_WIN
    return QStringLiteral("codice di uscita 0x%1")
        .arg(QString::number(static_cast<quint32>(code), 16).toUpper());
#else
    return QStringLiteral("segnale %1").arg(code - 128);
#endif
}

// A failure message for the student: what went wrong, what the assembler said when it ran, and
// that nothing was loaded, also not an older image beside the source.
QString FailureMessage(const QString& what, const CompileResult& result, bool ran) {
    QString message = what;
    const QString said = ShownOutput(result.outputText + result.errorOutput);
    if (!said.isEmpty()) {
        message += QStringLiteral("\n\r\n\rMessaggi ricevuti:\n\r") + said;
    } else if (ran) {
        message += QStringLiteral("\n\r\n\rL'assembler non ha scritto nulla.");
    }
    message += QStringLiteral("\n\r\n\rNessuna immagine è stata caricata.");
    if (QFileInfo::exists(result.imagePath)) {
        message += QStringLiteral(" L'immagine precedente %1 non è stata aggiornata.")
                       .arg(NativePath(result.imagePath));
    }
    return message;
}

enum class Stage { BeforeRun, AfterRun };

CompileResult Fail(CompileResult result, CompileOutcome outcome, const QString& what,
                   Stage stage = Stage::AfterRun) {
    result.outcome = outcome;
    result.message = FailureMessage(what, result, stage == Stage::AfterRun);
    return result;
}

}  // namespace

SourceNames SplitSourceName(const QString& sourceName) {
    const QString name = QDir::fromNativeSeparators(sourceName);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString file = name.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return {name.left(slash + 1), dot < 0 ? file : file.left(dot)};
}

QString OutputTextFromBytes(const QByteArray& bytes) {
    std::string text = ToCrLf(bytes.toStdString());
    if (!text.empty() && !text.ends_with("\r\n")) {
        text += "\r\n";
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString CompileWorkDir(const QString& programDir) {
    // Tried, not read off the folder's attributes: on Windows a folder under Program Files looks
    // writable to QFileInfo and is not.
    if (QFileInfo(programDir).isDir()) {
        QTemporaryFile probe(QDir(programDir).filePath(QStringLiteral("tarvix-XXXXXX.tmp")));
        if (probe.open()) {
            return programDir;
        }
    }
    QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (own.isEmpty()) {
        return {};
    }
    own = QDir(own).filePath(QStringLiteral("compile"));
    return QDir().mkpath(own) ? QDir::toNativeSeparators(own) : QString();
}

QString ShownOutput(const QString& output) {
    qsizetype end = 0;
    int lines = 0;
    while (end < output.size() && lines < kMaxShownOutputLines) {
        qsizetype next = output.indexOf(QLatin1Char('\n'), end);
        next = next < 0 ? output.size() : next + 1;
        if (next > kMaxShownOutputCharacters) {
            break;
        }
        end = next;
        ++lines;
    }
    if (end == output.size()) {
        return output;
    }
    if (end == 0) {
        end = kMaxShownOutputCharacters;  // a first line longer than the limit is cut inside
    }
    if (output.at(end - 1).isHighSurrogate()) {
        --end;
    }
    QString shown = output.left(end);
    if (!shown.endsWith(QLatin1Char('\n'))) {
        shown += QStringLiteral("\r\n");
    }
    const QLocale italian(QLocale::Italian);
    return shown + QStringLiteral(
                       "[...]\r\n(L'output dell'assembler è troppo lungo: ne sono "
                       "mostrati i primi %1 caratteri su %2.)\r\n")
                       .arg(italian.toString(end), italian.toString(output.size()));
}

namespace {

// How the interpreter's run ended. Its exit code and what it wrote go into the CompileResult.
struct RunEnd {
    bool started = false;
    // When it did not start: the interpreter and the system's reason.
    QString program;
    QString startError;
    bool timedOut = false;
    bool crashExit = false;   // ended by the system rather than by exiting
    bool outputRead = false;  // Output.txt was there
};

// Clears the work folder of an earlier run's files and writes this run's: the source under its
// temporary name and the batch file. Returns the failure, or nothing when both are in place.
std::optional<CompileResult> WriteInputs(const CompileResult& result, const TemporaryFiles& files,
                                         const QString& sourcePath) {
    // A stale image from an interrupted run must not pass for this run's.
    if (const QString stuck = files.RemoveAll(); !stuck.isEmpty()) {
        return Fail(result, CompileOutcome::CannotCreateFile,
                    QStringLiteral("Il file temporaneo %1 non può essere eliminato.")
                        .arg(NativePath(stuck)),
                    Stage::BeforeRun);
    }

    QFile source(sourcePath);
    QByteArray sourceBytes;
    if (source.open(QIODevice::ReadOnly)) {
        sourceBytes = source.readAll();
    }
    if (!source.isOpen() || source.error() != QFileDevice::NoError) {
        return Fail(result, CompileOutcome::SourceUnreadable,
                    QStringLiteral("Il file sorgente %1 non può essere letto:\n\r%2\n\r\n\rLa "
                                   "compilazione non è stata eseguita.")
                        .arg(NativePath(sourcePath), source.errorString()),
                    Stage::BeforeRun);
    }
    QString reason;
    const QString tmpSource = files.Path(kTmpSourceName);
    if (!WriteWhole(tmpSource, sourceBytes, &reason)) {
        return Fail(result, CompileOutcome::CannotCreateFile, CannotCreate(tmpSource, reason),
                    Stage::BeforeRun);
    }
    const QString batch = files.Path(kBatchName);
    if (!WriteWhole(batch, QByteArray(kBatchLine), &reason)) {
        return Fail(result, CompileOutcome::CannotCreateFile, CannotCreate(batch, reason),
                    Stage::BeforeRun);
    }
    return std::nullopt;
}

// Runs the batch file and waits for it at most timeoutMs, then stops it. Puts the exit code, the
// interpreter's messages and Output.txt into result.
RunEnd RunInterpreter(CompileResult& result, const TemporaryFiles& files, const QString& programDir,
                      const QString& workDir, int timeoutMs) {
    RunEnd run;
    QProcess process;
    PrepareInterpreter(process, programDir, workDir);
    process.start();
    if (!process.waitForStarted()) {
        run.program = NativePath(process.program());
        run.startError = process.errorString();
        return run;
    }
    run.started = true;
    run.timedOut = !process.waitForFinished(timeoutMs);
    if (run.timedOut) {
        Stop(process);
    }
    run.crashExit = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.errorOutput =
        ErrorTextFromBytes(process.readAllStandardOutput() + process.readAllStandardError());

    QFile output(files.Path(kOutputName));
    run.outputRead = output.open(QIODevice::ReadOnly);
    if (run.outputRead) {
        result.outputText = OutputTextFromBytes(output.readAll());
    }
    return run;
}

// What the run's end and its output say. Returns the failure, or nothing when the assembler
// reported success and its image is to be copied.
std::optional<CompileResult> ClassifyRun(const CompileResult& result, const RunEnd& run,
                                         const QString& programDir, int timeoutMs) {
    if (!run.started) {
        return Fail(result, CompileOutcome::NotStarted,
                    QStringLiteral("Non è stato possibile avviare l'interprete dei comandi "
                                   "%1:\n\r%2")
                        .arg(run.program, run.startError),
                    Stage::BeforeRun);
    }
    if (run.timedOut) {
        return Fail(result, CompileOutcome::TimedOut,
                    QStringLiteral("L'assembler non è terminato entro %1 secondi ed è stato "
                                   "fermato.")
                        .arg(QLocale(QLocale::Italian).toString(timeoutMs / 1000.0)));
    }
    if (run.crashExit || CrashCode(result.exitCode)) {
        return Fail(result, CompileOutcome::Crashed,
                    QStringLiteral("L'assembler si è interrotto in modo anomalo (%1).")
                        .arg(CrashDescription(run.crashExit, result.exitCode)));
    }
    if (NotFoundCode(result.exitCode) || NotExecutableCode(result.exitCode)) {
        if (AssemblerFileExists(QDir(programDir))) {
            return Fail(result, CompileOutcome::NotStarted,
                        QStringLiteral("Il programma assembler in %1 non può essere eseguito "
                                       "(manca il permesso di esecuzione o il file non è un "
                                       "programma).")
                            .arg(NativePath(programDir)));
        }
        return Fail(result, CompileOutcome::AssemblerNotFound,
                    QStringLiteral("Il programma assembler non è stato trovato: deve trovarsi "
                                   "nella cartella del programma (%1).")
                        .arg(NativePath(programDir)));
    }
    if (!run.outputRead) {
        return Fail(result, CompileOutcome::NotStarted,
                    QStringLiteral("L'interprete dei comandi non ha creato il file %1: "
                                   "l'assembler non è stato eseguito.")
                        .arg(QString::fromLatin1(kOutputName)));
    }
    if (!IsSuccessfulOutput(result.outputText)) {
        CompileResult failed = result;
        failed.outcome = CompileOutcome::AssemblyFailed;
        failed.message =
            QStringLiteral("Copilation ERROR\n\r\n\r") + ShownOutput(failed.outputText);
        if (!failed.errorOutput.isEmpty()) {
            failed.message += QStringLiteral("\r\n") + ShownOutput(failed.errorOutput);
        }
        return failed;
    }
    return std::nullopt;
}

// Copies the image the assembler wrote beside the source; a short output without one fails too.
CompileResult CopyImage(CompileResult result, const TemporaryFiles& files) {
    QFile image(files.Path(kTmpImageName));
    if (!image.open(QIODevice::ReadOnly)) {
        return Fail(result, CompileOutcome::NoImage,
                    QStringLiteral("L'assembler è terminato senza scrivere l'immagine "
                                   "eseguibile (%1).")
                        .arg(QString::fromLatin1(kTmpImageName)));
    }
    const QByteArray imageBytes = image.readAll();
    image.close();
    // Replaced in one step: a failed copy leaves the older image whole, and it is not loaded.
    QSaveFile copy(result.imagePath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(imageBytes) != imageBytes.size() ||
        !copy.commit()) {
        return Fail(result, CompileOutcome::CannotCreateFile,
                    CannotCreate(result.imagePath, copy.errorString()));
    }
    result.outcome = CompileOutcome::Success;
    return result;
}

}  // namespace

CompileResult CompileWithAssembler(const QString& programDirName, const QString& sourceName,
                                   int timeoutMs, const QString& workDirName) {
    CompileResult result;
    const SourceNames names = SplitSourceName(sourceName);
    const QDir current = QDir::current();
    const QString sourcePath = current.absoluteFilePath(names.SourcePath());
    result.imagePath = current.absoluteFilePath(names.ImagePath());
    const QString programDir = QDir(programDirName).absolutePath();
    const QString workDir = workDirName.isEmpty() ? programDir : QDir(workDirName).absolutePath();
    const TemporaryFiles files{QDir(workDir)};
    QDir::setCurrent(workDir);

    if (auto failed = WriteInputs(result, files, sourcePath)) {
        return *std::move(failed);
    }
    const RunEnd run = RunInterpreter(result, files, programDir, workDir, timeoutMs);
    if (auto failed = ClassifyRun(result, run, programDir, timeoutMs)) {
        return *std::move(failed);
    }
    return CopyImage(std::move(result), files);
}

int ErrorLineNumber(const QString& outputText) {
    // 1-based p of the marker (0 when absent); the number is read from 1-based p + 14.
    const qsizetype p = outputText.indexOf(QStringLiteral("ERROR AT LINE")) + 1;
    QString digits = outputText.mid(p + 13, 6);
    if (const qsizetype colon = digits.indexOf(QLatin1Char(':')); colon >= 0) {
        digits.truncate(colon);
    }
    bool ok = false;
    const int line = digits.toInt(&ok, 10);
    return ok ? line : 1;
}

namespace {

// Where the line from `from` ends: its line break, or the end of the text.
int LineEnd(const QString& text, int from) {
    while (from < text.size() && LineBreakLength(text, from) == 0) {
        ++from;
    }
    return from;
}

}  // namespace

TextSelection ErrorLineSelection(const QString& text, int line) {
    const auto size = static_cast<int>(text.size());
    if (line < 1) {
        return {0, 0};
    }
    int lineStart = 0;
    for (int current = 1; current < line; ++current) {
        const int lineBreak = LineEnd(text, lineStart);
        if (lineBreak == size) {
            return {size, 0};  // no such line: the caret goes to the end
        }
        lineStart = lineBreak + static_cast<int>(LineBreakLength(text, lineBreak));
    }
    return {lineStart, LineEnd(text, lineStart) - lineStart};
}

}  // namespace tarvix
