#pragma once

#include <QString>

namespace tarvix {

// Running the external `assembler` on the source and collecting its image: the compile command
// without its window. The contract with the assembler: it is run as "assembler TmpAsmFile" from a
// one-line batch file in the program's directory, with standard output redirected into
// "Output.txt"; it reads "TmpAsmFile.axx" and writes the image "TmpAsmFile.exx"; an output of at
// most 36 characters means success, anything longer is its error report.

inline constexpr int kSuccessOutputLimit = 36;
inline constexpr int kAssemblerTimeoutMs = 60000;

// The files of one compile, all in the program's directory and all removed after every run.
inline constexpr char kTmpSourceName[] = "TmpAsmFile.axx";
inline constexpr char kTmpImageName[] = "TmpAsmFile.exx";
inline constexpr char kBatchName[] = "Batch.bat";
inline constexpr char kOutputName[] = "Output.txt";
inline constexpr char kBatchLine[] = "assembler TmpAsmFile > Output.txt\r\n";

// The source and image beside each other: the directory and base name of the file dialog's name,
// whatever its extension, always with ".axx" and ".exx" put back.
struct SourceNames {
    QString dir;   // with its trailing separator; empty when the name has none
    QString base;  // the file part without the text from its last "."
    QString SourcePath() const { return dir + base + QStringLiteral(".axx"); }
    QString ImagePath() const { return dir + base + QStringLiteral(".exx"); }
};
SourceNames SplitSourceName(const QString& sourceName);

// The captured output as the success rule reads it: each line (ended by CR LF, CR or LF) followed
// by CR LF; an empty file gives an empty text. Bytes are 8-bit Latin-1.
QString OutputTextFromBytes(const QByteArray& bytes);
inline bool IsSuccessfulOutput(const QString& outputText) {
    return outputText.size() <= kSuccessOutputLimit;
}

// What the message dialog shows of an output: the dialog grows with its text, so an assembler
// that prints megabytes would make it taller than any screen and stall the window while the text
// is laid out. Longer outputs are cut at a line end within both limits, and a line says so.
// The limits hold a whole report of the project's assembler: at most 20 errors, each a message
// and its source line cut to 100 characters, and a summary line.
inline constexpr int kMaxShownOutputLines = 50;
inline constexpr int kMaxShownOutputCharacters = 6000;
QString ShownOutput(const QString& output);

enum class CompileOutcome {
    Success,            // short output, normal end, image copied beside the source
    AssemblyFailed,     // more than 36 characters: the assembler's error report
    SourceUnreadable,   // the source could not be read: nothing was run
    CannotCreateFile,   // a file in the program's directory or the image could not be written
    NotStarted,         // the command interpreter or the assembler could not be started
    AssemblerNotFound,  // no `assembler` in the program's directory nor on the search path
    Crashed,            // the assembler or its interpreter ended abnormally
    TimedOut,           // stopped after the time limit
    NoImage,            // a short output but no image written
};

struct CompileResult {
    CompileOutcome outcome = CompileOutcome::NotStarted;
    QString outputText;   // "Output.txt" as OutputTextFromBytes reads it
    QString errorOutput;  // standard error of the interpreter and the assembler, CR LF lines
    int exitCode = 0;
    QString imagePath;  // absolute dir/base.exx; load it only on success
    // The message dialog's text after the "ERRORE!!!\n\r\n\r" headline; empty on success. For
    // AssemblyFailed it is "Copilation ERROR\n\r\n\r" and the output (ShownOutput of it).
    QString message;
    bool Succeeded() const { return outcome == CompileOutcome::Success; }
};

// Where a compile writes its temporary files: the program's directory when it can be written, as
// on a build or a copy a student unpacked; otherwise (an installed program in a system folder) a
// folder of the user's own, created when needed. Empty when there is none.
QString CompileWorkDir(const QString& programDir);

// Runs the assembler on the source named by sourceName (relative names against the current
// directory as it is on entry) and copies its image beside the source. The assembler is looked
// for in programDir first; the temporary files are written in workDir (programDir when empty).
// Leaves workDir as the current directory and none of the four temporary files in it. Blocks
// until the assembler ends, or kills it after timeoutMs.
CompileResult CompileWithAssembler(const QString& programDir, const QString& sourceName,
                                   int timeoutMs = kAssemblerTimeoutMs,
                                   const QString& workDir = QString());

// The 1-based source line named after "ERROR AT LINE" in an output: up to 6 characters from the
// 14th after the marker's start, cut at the first colon; 1 when they are not a number. Without the
// marker the characters from position 14 of the output are read.
int ErrorLineNumber(const QString& outputText);

struct TextSelection {
    int start = 0;
    int length = 0;
};

// The selection that shows line `line` (1-based) of a text: the line itself, from its first to
// its last character, so that a fix typed over it stays on that line. Breaks keep the width they
// have in the text, so a CR LF text gives positions that count each break as two characters and
// QPlainTextEdit text ("\n" or U+2029) gives positions for its cursor; the characters selected are
// the same. A line beyond the text puts the caret at the end; a line below 1 puts it at the start.
TextSelection ErrorLineSelection(const QString& text, int line);

}  // namespace tarvix
