// The source commands: open, save, close, compile with the image load, and the string insertion.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "dialogs/dialogform.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "display/register_panel.h"
#include "editor/assembler_driver.h"
#include "editor/error_marks.h"
#include "editor/source_alignment.h"
#include "editor/source_file.h"
#include "editor/string_insertion.h"
#include "window/main_form.h"

namespace tarvix {

namespace {

const char* const kWarning = "ATTENZIONE!!!\n\r\n\r";
const char* const kError = "ERRORE!!!\n\r\n\r";
const char* const kSaveQuestion =
    "Il file corrente \u00e8 stato modificato.\n\rProcedo al salvataggio?";
const char* const kDiscardQuestion =
    "Le modifiche al file corrente verranno perse.\n\r\n\rProcedo?";
const char* const kSaveBeforeCompile = "Il sorgente deve essere salvato prima di essere compilato.";
const char* const kOverwriteQuestion =
    "Il file specificato \u00e8 esistente.\n\r\n\rSovrascrivo il file?";

}  // namespace

// --- Messages ----------------------------------------------------------------------------------

bool TMainForm::Confirm(const QString& question) {
    return m_dialogs.DlgMsg.Show(IconWarning, false, QString::fromUtf8(kWarning), question) ==
           ResultOk;
}

void TMainForm::ShowError(const QString& body) {
    m_dialogs.DlgMsg.Show(IconStop, true, QString::fromUtf8(kError), body);
}

void TMainForm::ReportError(const QString& message) {
    // The general error report: the handler ends here and the program goes on.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                    QMessageBox::Ok, this, kModalDialogFlags);
    box.setObjectName("ErrorReport");
    box.exec();
}

// --- The source and its file -------------------------------------------------------------------

void TMainForm::MemoChange() {
    // The image no longer comes from this text: its rows say nothing of these lines.
    m_imageFromEditor = false;
    m_lineOfAddress.clear();
    Memo->SetExecutionLine(0);
    SetModified(true);
    TBClose->setEnabled(true);
    TBCompile->setEnabled(true);
    SetToolbarState(ToolbarEditing);
}

void TMainForm::SetModified(bool modified) {
    m_modified = modified;
    TBSave->setEnabled(modified);
}

bool TMainForm::IsCurrentFile(const QString& fileName) const {
    return !m_currentFileName.isEmpty() && QFileInfo(fileName).absoluteFilePath() ==
                                               QFileInfo(m_currentFileName).absoluteFilePath();
}

bool TMainForm::HasSavedName() const {
    return !m_currentFileName.isEmpty() && QFileInfo::exists(m_dialogFileName);
}

void TMainForm::SetCurrentFile(const QString& fileName) {
    m_currentFileName = fileName;
    if (fileName.isEmpty()) {
        StatusText->clear();
    } else {
        StatusText->setText(QStringLiteral(" Filename: ") + QDir::toNativeSeparators(fileName));
    }
}

QString TMainForm::EditorText() const {
    // The raw text keeps the no-break space (0xA0), which toPlainText() turns into a blank.
    return Memo->document()->toRawText();
}

bool TMainForm::MaybeSave(UnsavedChanges handling) {
    if (!m_modified) {
        return true;
    }
    if (handling == UnsavedChanges::Discard) {
        return Confirm(QString::fromUtf8(kDiscardQuestion));
    }
    if (!Confirm(QString::fromUtf8(kSaveQuestion))) {
        return false;
    }
    // A named source goes back to its file; an unnamed one (or one whose file is gone) is saved
    // as the save command does, so no other file is overwritten without a question.
    return HasSavedName() ? WriteEditorText(m_dialogFileName) : SaveSource();
}

bool TMainForm::ChooseFile(bool forSaving) {
    OpenDialog1->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Where the student works: beside the current source, else where the name last chosen was,
    // else the home folder. Never the current directory, which a compile leaves at the program's.
    const QString remembered = m_currentFileName.isEmpty() ? m_dialogFileName : m_currentFileName;
    if (!remembered.isEmpty() && QFileInfo(remembered).absoluteDir().exists()) {
        OpenDialog1->selectFile(remembered);
    } else {
        OpenDialog1->setDirectory(QDir::home());
        OpenDialog1->selectFile(QString());
    }
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        return false;
    }
    m_dialogFileName = OpenDialog1->selectedFiles().first();
    return true;
}

bool TMainForm::WriteEditorText(const QString& path) {
    const SaveResult saved = WriteSourceFile(path, EditorText());
    switch (saved.status) {
        case SaveStatus::Saved:
            SetModified(false);
            return true;
        case SaveStatus::Unencodable:
            ShowError(saved.message);
            return false;
        case SaveStatus::WriteFailed:
            ReportError(saved.message);
            return false;
    }
    return false;
}

bool TMainForm::SaveSource() {
    if (!HasSavedName()) {
        // A cancelled dialog writes nothing and asks nothing.
        if (!ChooseFile(true)) {
            return false;
        }
        // Any file but the source's own is only replaced when the student says so, even when
        // the source's own file has meanwhile disappeared.
        if (QFileInfo::exists(m_dialogFileName) && !IsCurrentFile(m_dialogFileName) &&
            !Confirm(QString::fromUtf8(kOverwriteQuestion))) {
            return false;
        }
    }
    if (!WriteEditorText(m_dialogFileName)) {
        return false;
    }
    SetCurrentFile(m_dialogFileName);
    return true;
}

void TMainForm::TBSaveClick() {
    SaveSource();
}

void TMainForm::TBOpenClick() {
    if (!MaybeSave(UnsavedChanges::SaveFirst) || !ChooseFile(false)) {
        return;
    }
    ClearBreakpointsAndBookmarks();
    const SourceReadResult read = ReadSourceFile(m_dialogFileName);
    if (!read.ok) {
        ReportError(read.message);
        return;
    }
    if (read.text != EditorText()) {
        Memo->setPlainText(read.text);
    }
    SetModified(false);
    RefreshMachineView();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(0);
    SetCurrentFile(m_dialogFileName);
}

void TMainForm::TBCloseClick() {
    if (!MaybeSave(UnsavedChanges::Discard)) {
        return;
    }
    Memo1->clear();
    Memo2->clear();
    m_buffers->Reset();
    SetCurrentFile(QString());
    Memo->clear();
    m_history.Clear();
    SetToolbarState(ToolbarNoSource);
    SetRunStatus(RunStatus::None, 0);
    ClearBreakpointsAndBookmarks();
    SetModified(false);
    m_state.R.fill(0);
    ResetStartUpRegisters(m_state);
    Panel->LastShown().SP = m_state.SP;
    m_state.StartAddress = 0;
    Panel->ResetChangeMarks();
    RefreshMachineView();
    m_listing.Clear();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(0);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Unsaved work is not lost without a word.
    if (!MaybeSave(UnsavedChanges::Discard)) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

// --- Compile and load --------------------------------------------------------------------------

void TMainForm::TBCompileClick() {
    if (m_modified) {
        TBSaveClick();
        // A save cancelled or failed: what the assembler would read is not this text.
        if (m_modified) {
            ShowError(QString::fromUtf8(kSaveBeforeCompile));
            return;
        }
    }
    const CompileResult result = CompileWithAssembler(
        m_programDir, m_dialogFileName, kAssemblerTimeoutMs, CompileWorkDir(m_programDir));
    if (result.Succeeded()) {
        Memo->ClearErrorMarks();
        LoadCompiledImage(result.imagePath);
        m_imageFromEditor = true;
        ShowExecutionLine();
        return;
    }
    PageControl1->setCurrentIndex(0);
    ShowError(result.message);
    if (result.outcome == CompileOutcome::AssemblyFailed) {
        Memo->SetErrorMarks(ParseErrorMarks(result.outputText));
        SelectErrorLine(result.outputText);
    }
    SetToolbarState(ToolbarEditing);
}

void TMainForm::SelectErrorLine(const QString& outputText) {
    const TextSelection line = ErrorLineSelection(EditorText(), ErrorLineNumber(outputText));
    Memo->setFocus();
    QTextCursor cursor = Memo->textCursor();
    cursor.setPosition(line.start);
    cursor.setPosition(line.start + line.length, QTextCursor::KeepAnchor);
    Memo->setTextCursor(cursor);
}

void TMainForm::ShowExecutionLine() {
    if (!m_imageFromEditor || !m_listing.HasRows()) {
        Memo->SetExecutionLine(0);
        return;
    }
    if (m_lineOfAddress.empty()) {
        // The rows that carry source text, in address order, against the editor's lines.
        std::vector<std::uint16_t> addresses;
        std::vector<std::string> texts;
        for (int address = 0; address < m_listing.RowCount(); ++address) {
            std::string text = m_listing.ListingText(static_cast<std::uint16_t>(address));
            if (!text.empty()) {
                addresses.push_back(static_cast<std::uint16_t>(address));
                texts.push_back(std::move(text));
            }
        }
        std::vector<std::string> lines;
        for (QTextBlock line = Memo->document()->begin(); line.isValid(); line = line.next()) {
            lines.push_back(line.text().toLatin1().toStdString());
        }
        const std::vector<int> found =
            AlignRowsToLines(std::vector<std::string_view>(texts.begin(), texts.end()),
                             std::vector<std::string_view>(lines.begin(), lines.end()));
        m_lineOfAddress.assign(MemoryListing::kRows, 0);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            m_lineOfAddress[addresses[i]] = found[i];
        }
    }
    Memo->SetExecutionLine(m_lineOfAddress[m_state.PC]);
}

void TMainForm::LoadCompiledImage(const QString& imagePath) {
    m_imageFromEditor = false;
    m_lineOfAddress.clear();
    ClearBreakpointsAndBookmarks();
    m_history.Clear();
    ResetStartUpRegisters(m_state);
    Panel->LastShown().SP = m_state.SP;
    const LoadResult result = LoadExecutableImage(
        std::filesystem::path(QDir::toNativeSeparators(imagePath).toStdU16String()), m_state,
        m_listing);
    GoToAddress(m_state.PC);
    if (!result.Ok()) {
        ShowLoadFailure(result, imagePath);
        if (result.status != LoadStatus::InvalidFile) {
            return;  // the load ended the command: the tool bar keeps its state
        }
    }
    RefreshMachineView();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(1);
    SetToolbarState(ToolbarRunnable);
    SetRunStatus(RunStatus::Paused, m_state.PC);
}

void TMainForm::ShowLoadFailure(const LoadResult& result, const QString& imagePath) {
    // A conversion error quotes the file's own 8-bit text; the other messages are UTF-8.
    QString message = result.status == LoadStatus::BadNumber
                          ? QString::fromLatin1(result.message.data(),
                                                static_cast<qsizetype>(result.message.size()))
                          : QString::fromStdString(result.message);
    // The image and its line are named, so that a student knows which file is at fault.
    if (result.status != LoadStatus::CannotOpen) {
        message += QStringLiteral("\n\r\n\r") + QDir::toNativeSeparators(imagePath);
        if (result.line > 0) {
            message += QStringLiteral(", riga %1").arg(result.line);
        }
    }
    if (result.status == LoadStatus::InvalidFile) {
        ShowError(message);
    } else {
        ReportError(message);
    }
}

// --- String insertion --------------------------------------------------------------------------

void TMainForm::Inseriscistringacomebyte1Click() {
    const std::optional<StringRequest> request = m_dialogs.InputStringa.AskString();
    if (!request) {
        return;
    }
    const int start = Memo->textCursor().selectionStart();
    const StringInsertion insertion =
        InsertByteBlock(EditorText(), start, request->text, request->terminator);
    if (!insertion.message.isEmpty()) {
        ShowError(insertion.message);
        return;
    }
    if (insertion.inserted) {
        // One change, which the editor can undo.
        QTextCursor all(Memo->document());
        all.select(QTextCursor::Document);
        all.insertText(insertion.text);
    }
    QTextCursor caret = Memo->textCursor();
    caret.setPosition(insertion.inserted ? insertion.caret : start);
    Memo->setTextCursor(caret);
}

}  // namespace tarvix
