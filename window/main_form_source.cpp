// The source commands: open, save, close, compile with the image load, and the string insertion.
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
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
#include <QUrl>

#include "compile/assembler_driver.h"
#include "compile/error_marks.h"
#include "dialogs/dialogform.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "display/register_panel.h"
#include "editor/recent_files.h"
#include "editor/source_alignment.h"
#include "editor/source_file.h"
#include "editor/string_insertion.h"
#include "window/label_values_view.h"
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
const char* const kRecoveryQuestion =
    "Tarvix si \u00e8 chiuso senza salvare le modifiche %1.\n\r\n\rRecupero il testo non "
    "salvato?";
const char* const kChangedOnDiskQuestion =
    "Il file %1 \u00e8 stato modificato da un altro programma, ma il testo nell'editor ha "
    "modifiche non salvate.\n\r\n\rCarico il file dal disco? (Ctrl+Z riporta il testo "
    "dell'editor)";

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
    // The document knows when an undo or redo has brought the text back to what was saved.
    SetModified(Memo->document()->isModified());
    TBClose->setEnabled(true);
    TBCompile->setEnabled(true);
    TBVerifica->setEnabled(true);
    SetToolbarState(ToolbarState::Editing);
}

void TMainForm::SetModified(bool modified) {
    m_modified = modified;
    // The document keeps the mark too, so that an undo back to the saved text clears it; setting
    // it to the value it has changes nothing, and the undo stack keeps its saved point.
    Memo->document()->setModified(modified);
    TBSave->setEnabled(modified);
    if (!modified) {
        m_recoveryTimer->stop();
        m_recovery->Remove();
    } else if (!m_recoveryTimer->isActive()) {
        // Not restarted by each key, so that steady typing is kept too.
        m_recoveryTimer->start();
    }
}

void TMainForm::KeepUnsavedText() {
    if (m_modified) {
        m_recovery->Write(m_document.FileName(), EditorText());
    }
}

void TMainForm::OfferRecovery() {
    const std::optional<RecoveryFile::Text>& left = m_recovery->Left();
    if (!left) {
        return;
    }
    const QString what = left->fileName.isEmpty() ? QStringLiteral("a un testo mai salvato")
                                                  : QStringLiteral("al file ") +
                                                        QDir::toNativeSeparators(left->fileName);
    if (!Confirm(QString::fromUtf8(kRecoveryQuestion).arg(what))) {
        m_recovery->Remove();
        return;
    }
    Memo->setPlainText(left->text);
    m_document.SetName(left->fileName);
    ShowFileName();
    SetModified(true);
    PageControl1->setCurrentIndex(0);
}

void TMainForm::SetCurrentFile(const QString& fileName, const QByteArray& bytes) {
    m_document.SetFile(fileName, bytes);
    AddRecentFile(fileName);
    ShowFileName();
}

void TMainForm::ShowFileName() {
    if (m_document.HasName()) {
        StatusText->setText(QStringLiteral(" Filename: ") +
                            QDir::toNativeSeparators(m_document.FileName()));
    } else {
        StatusText->clear();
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
    return Confirm(QString::fromUtf8(kSaveQuestion)) && SaveSource(SaveName::Current);
}

QString TMainForm::AskFileName(FileDialogMode mode) {
    const bool saving = mode == FileDialogMode::Save;
    // A dialog of this command's own: nothing it was told in an earlier command can come back as
    // a name to write to.
    QFileDialog dialog(this, kModalDialogFlags);
    dialog.setObjectName("OpenDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("File Sorgenti Assembler (*.axx)"));
    dialog.setDefaultSuffix(QStringLiteral("axx"));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList folders = FoldersOf(RecentFiles());
    folders.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    dialog.setHistory(folders);
    QList<QUrl> places{QUrl::fromLocalFile(QDir::homePath())};
    for (const QString& folder : folders) {
        places << QUrl::fromLocalFile(folder);
    }
    dialog.setSidebarUrls(places);
    // Where the student works: the current file's folder, else the last file's, else the home
    // folder; never the current directory, which a compile leaves at the program's. A new text
    // starts with an empty name, so that no Enter can pick a file to replace.
    const QString current = m_document.FileName();
    if (!current.isEmpty() && QFileInfo(current).absoluteDir().exists()) {
        dialog.setDirectory(QFileInfo(current).absoluteDir());
        dialog.selectFile(QFileInfo(current).fileName());
    } else if (!folders.isEmpty()) {
        dialog.setDirectory(folders.first());
    } else {
        dialog.setDirectory(QDir::home());
    }
    // The file name's completion list is a popup window of its own, which Qt leaves on screen when
    // Enter accepts the dialog while it shows; there it would take the next keys and click.
    connect(&dialog, &QDialog::finished, this, [&dialog] {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            if (completer->popup() != nullptr) {
                completer->popup()->hide();
            }
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

QString TMainForm::SaveTarget(SaveName which) {
    if (which == SaveName::Current && m_document.HasName() &&
        QFileInfo::exists(m_document.FileName())) {
        return m_document.FileName();
    }
    // A new text, "Salva con nome", or a source whose file has meanwhile disappeared: the student
    // names the file, and any file but the source's own is replaced only on a yes.
    const QString chosen = AskFileName(FileDialogMode::Save);
    if (chosen.isEmpty() || (QFileInfo::exists(chosen) && !m_document.IsFile(chosen) &&
                             !Confirm(QString::fromUtf8(kOverwriteQuestion)))) {
        return {};
    }
    return chosen;
}

bool TMainForm::SaveSource(SaveName which) {
    const QString target = SaveTarget(which);
    if (target.isEmpty()) {
        return false;
    }
    const SaveResult saved = WriteSourceFile(target, EditorText());
    switch (saved.status) {
        case SaveStatus::Saved:
            SetModified(false);
            SetCurrentFile(target, saved.bytes);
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

void TMainForm::TBSaveClick() {
    SaveSource(SaveName::Current);
}

void TMainForm::Salvaconnome1Click() {
    SaveSource(SaveName::Ask);
}

void TMainForm::TBOpenClick() {
    if (!MaybeSave(UnsavedChanges::SaveFirst)) {
        return;
    }
    const QString chosen = AskFileName(FileDialogMode::Open);
    if (chosen.isEmpty()) {
        return;
    }
    ClearBreakpointsAndBookmarks();
    const SourceReadResult read = ReadSourceFile(chosen);
    if (!read.ok) {
        ReportError(read.message);
        return;
    }
    // The last check's results are another program's.
    CloseCheck();
    if (read.text != EditorText()) {
        Memo->setPlainText(read.text);
    }
    SetModified(false);
    RefreshMachineView();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(0);
    SetCurrentFile(chosen, read.bytes);
}

void TMainForm::CheckFileOnDisk() {
    if (m_checkingDisk || !m_document.ChangedOnDisk()) {
        return;
    }
    // The question below takes the activation away and gives it back: once is enough.
    m_checkingDisk = true;
    const QString name = QDir::toNativeSeparators(m_document.FileName());
    if (!m_modified || Confirm(QString::fromUtf8(kChangedOnDiskQuestion).arg(name))) {
        ReloadFromDisk();
    } else {
        m_document.AcceptDisk();
    }
    m_checkingDisk = false;
}

void TMainForm::ReloadFromDisk() {
    const SourceReadResult read = ReadSourceFile(m_document.FileName());
    if (!read.ok) {
        m_document.AcceptDisk();
        ReportError(read.message);
        return;
    }
    // One edit, so that Ctrl+Z gives back the text the editor held.
    QTextCursor all(Memo->document());
    all.select(QTextCursor::Document);
    all.insertText(read.text);
    SetModified(false);
    m_document.SetFile(m_document.FileName(), read.bytes);
}

void TMainForm::TBCloseClick() {
    if (!MaybeSave(UnsavedChanges::Discard)) {
        return;
    }
    TBPauseClick();
    CloseCheck();
    m_session.Close();
    m_document.Clear();
    ShowFileName();
    Memo->clear();
    SetToolbarState(ToolbarState::NoSource);
    ClearBreakpointsAndBookmarks();
    SetModified(false);
    Panel->LastShown().SP = m_state.SP;
    Panel->ResetChangeMarks();
    Variabili->SetLabels({});
    RefreshMachineView();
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
    // The student chose to discard what was not saved: nothing to offer at the next start.
    m_recoveryTimer->stop();
    m_recovery->Remove();
    event->accept();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        SystemPaletteChanged();
    }
    // Back from another program, which may have changed the source: after the activation, and
    // not while a dialog of this window is being answered.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        QTimer::singleShot(0, this, [this] {
            if (QApplication::activeModalWidget() == nullptr) {
                CheckFileOnDisk();
            }
        });
    }
}

// --- Compile and load --------------------------------------------------------------------------

void TMainForm::TBCompileClick() {
    Compile();
}

QString TMainForm::Compile() {
    // The assembler reads the file: it must hold what the editor shows.
    CheckFileOnDisk();
    if (m_modified || !m_document.HasName()) {
        TBSaveClick();
        // A save cancelled or failed: what the assembler would read is not this text.
        if (m_modified || !m_document.HasName()) {
            TBPauseClick();
            ShowError(QString::fromUtf8(kSaveBeforeCompile));
            SetToolbarState(ToolbarState::Editing);
            return {};
        }
    }
    const CompileResult result = CompileWithAssembler(
        m_programDir, m_document.FileName(), kAssemblerTimeoutMs, CompileWorkDir(m_programDir));
    if (result.Succeeded()) {
        Memo->ClearErrorMarks();
        LoadCompiledImage(result.imagePath);
        m_imageFromEditor = true;
        ShowExecutionLine();
        return result.imagePath;
    }
    // A run would go on behind the message to its halt.
    TBPauseClick();
    PageControl1->setCurrentIndex(0);
    ShowError(result.message);
    if (result.outcome == CompileOutcome::AssemblyFailed) {
        Memo->SetErrorMarks(ParseErrorMarks(result.outputText));
        SelectErrorLine(result.outputText);
    }
    SetToolbarState(ToolbarState::Editing);
    return {};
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
    const MemoryListing& listing = m_session.Listing();
    if (!m_imageFromEditor || !listing.HasRows()) {
        Memo->SetExecutionLine(0);
        return;
    }
    if (m_lineOfAddress.empty()) {
        std::vector<std::string> lines;
        for (QTextBlock line = Memo->document()->begin(); line.isValid(); line = line.next()) {
            lines.push_back(line.text().toLatin1().toStdString());
        }
        m_lineOfAddress =
            LineOfEachAddress(listing, std::vector<std::string_view>(lines.begin(), lines.end()));
    }
    Memo->SetExecutionLine(m_lineOfAddress[m_state.PC]);
}

void TMainForm::LoadCompiledImage(const QString& imagePath) {
    m_imageFromEditor = false;
    m_lineOfAddress.clear();
    ClearBreakpointsAndBookmarks();
    const LoadResult result =
        m_session.Load(std::filesystem::path(QDir::toNativeSeparators(imagePath).toStdU16String()));
    Panel->LastShown().SP = m_state.SP;
    Variabili->SetLabels(m_session.Labels());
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
    SetToolbarState(ToolbarState::Runnable);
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
