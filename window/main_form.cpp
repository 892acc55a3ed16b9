#include "window/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/msg.h"
#include "display/register_panel.h"
#include "editor/assembler_driver.h"
#include "editor/source_file.h"
#include "editor/string_insertion.h"
#include "image/listing_delegate.h"
#include "image/listing_model.h"
#include "image/listing_view.h"
#include "resources/fonts.h"
#include "resources/glyphs.h"

namespace tarvix {

namespace {

const char* const kListingHint = "Usa il tasto destro del mouse per attivare il menu";

QWidget* Gap(const char* name, int width) {
    auto* gap = new QWidget;
    gap->setObjectName(name);
    gap->setFixedWidth(width);
    return gap;
}

QLabel* BlueLabel(const char* name, const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    return label;
}

QPlainTextEdit* BufferMemo(const char* name) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setFont(FixedFont(13));
    memo->setFixedHeight(38 + 14);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}  // namespace

TMainForm::TMainForm(MachineState& state, Dialogs dialogs, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_dialogs(dialogs) {
    CreateWidgets();
    ConnectWidgets();
    m_buffers = std::make_unique<MemoBuffers>(*Memo1, *Memo2);
    m_io = std::make_unique<IoChannel>(m_state, *m_buffers);
    m_machine = std::make_unique<Machine>(m_state, *m_io, *this);
}

TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
}

void TMainForm::CreateWidgets() {
    setWindowTitle(QStringLiteral("Tarvix v1.7"));
    setWindowIcon(ApplicationIcon());
    resize(852, 615);
    setMinimumSize(852, 615);

    addToolBar(static_cast<QToolBar*>(CreateToolBar()));

    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(CreateLeftPanel(), 1);
    columns->addWidget(CreateRightPanel(), 0);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFixedHeight(26);
    StatusBar1->setSizeGripEnabled(true);
    StatusText = new QLabel;
    StatusText->setObjectName("StatusText");
    StatusBar1->addWidget(StatusText, 1);
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(300);
    Timer1->setTimerType(Qt::PreciseTimer);

    // One file dialog for opening and saving; it remembers the name last chosen in it.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    OpenDialog1->setNameFilter(QStringLiteral("File Sorgenti Assembler (*.axx)"));
    OpenDialog1->setDefaultSuffix(QStringLiteral("axx"));

    CreateMenus();
    SetToolbarState(0);
}

QWidget* TMainForm::CreateToolBar() {
    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedHeight(33);
    ToolBar1->toggleViewAction()->setVisible(false);

    auto button = [this](QToolButton*& member, const char* name, const char* hint, int glyph) {
        member = new QToolButton;
        member->setObjectName(name);
        member->setToolTip(QString::fromUtf8(hint));
        member->setIcon(ToolbarGlyph(glyph));
        member->setAutoRaise(true);
        ToolBar1->addWidget(member);
    };
    ToolBar1->addWidget(Gap("ToolButton3", 8));
    button(TBOpen, "TBOpen", "Apri e carica nell'editor il sorgente axx", 3);
    button(TBClose, "TBClose", "Chiudi il programma sorgente correntemente in uso.", 10);
    button(TBSave, "TBSave", "Salva il programma correntemente in uso.", 9);
    ToolBar1->addWidget(Gap("ToolButton12", 19));
    button(TBCompile, "TBCompile", "Compila il sorgente e genera il file axx", 5);
    ToolBar1->addWidget(Gap("ToolButton11", 19));
    button(TBPlaySingle, "TBPlaySingle", "Esegui un passo (F8)", 0);
    button(TBPlay, "TBPlay", "Esecuzione fino al prossimo BreakPoint (F9(", 6);
    button(TBPause, "TBPause", "Ferma l'esecuzione di del programma", 7);
    button(TBStop, "TBStop", "Reset PC to START", 4);
    ToolBar1->addWidget(Gap("ToolButton2", 20));
    button(TBPC, "TBPC", "Sposta indicatore memoria su PC", 1);
    button(TBSP, "TBSP", "Sposta indicatore memoria su SP", 2);
    ToolBar1->addWidget(Gap("ToolButton6", 8));
    button(ToolButton1, "ToolButton1", "About", 11);
    button(ToolButton4, "ToolButton4", "Manuale di Help", 12);

    Label5 = new QLabel(QStringLiteral("Speed:"));
    Label5->setObjectName("Label5");
    Label5->setContentsMargins(8, 0, 4, 0);
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setFixedWidth(145);
    ComboBox1->setEditable(false);
    ComboBox1->addItems(
        {"2 sec", "1 sec", "600 msec", "400 msec", "200 msec", "100 msec", "50 msec", "25 msec"});
    m_speedLabelAction = ToolBar1->addWidget(Label5);
    m_speedComboAction = ToolBar1->addWidget(ComboBox1);
    ShowSpeedControls(false);
    return ToolBar1;
}

QWidget* TMainForm::CreateLeftPanel() {
    auto* panel3 = new QWidget;
    panel3->setObjectName("Panel3");
    auto* layout = new QVBoxLayout(panel3);
    layout->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);

    Memo = new QPlainTextEdit;
    Memo->setObjectName("Memo");
    Memo->setFont(FixedFont(13));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTabChangesFocus(false);
    Memo->setTabStopDistance(Memo->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    Memo->setToolTip(QString::fromUtf8(kListingHint));
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* tabSheet1 = new QWidget;
    tabSheet1->setObjectName("TabSheet1");
    auto* sourceLayout = new QVBoxLayout(tabSheet1);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->addWidget(Memo);
    PageControl1->addTab(tabSheet1, QStringLiteral("Sorgente Assembler"));

    auto* tabSheet2 = new QWidget;
    tabSheet2->setObjectName("TabSheet2");
    auto* listingLayout = new QVBoxLayout(tabSheet2);
    listingLayout->setContentsMargins(5, 2, 5, 5);
    listingLayout->setSpacing(0);
    Label49 = BlueLabel("Label49", QStringLiteral("Mem  EXA  BIN      DEC  ASCII Mnemonic"),
                        FixedFont(16));
    Label49->setContentsMargins(21, 0, 0, 0);
    LBMemo = new ListingView;
    LBMemo->setObjectName("LBMemo");
    LBMemo->setFont(FixedFont(16));
    LBMemo->setUniformItemSizes(true);
    LBMemo->setSelectionMode(QAbstractItemView::SingleSelection);
    LBMemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LBMemo->setToolTip(QString::fromUtf8(kListingHint));
    LBMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    LBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_model = new ListingModel(m_listing, m_state, this);
    LBMemo->setModel(m_model);
    LBMemo->setItemDelegate(new ListingDelegate(m_breakpoints, BreakpointGlyph(16), LBMemo));
    listingLayout->addWidget(Label49);
    listingLayout->addWidget(LBMemo, 1);
    PageControl1->addTab(tabSheet2, QStringLiteral("Compilato Eseguibile"));
    return panel3;
}

QWidget* TMainForm::CreateRightPanel() {
    auto* panel2 = new QWidget;
    panel2->setObjectName("Panel2");
    panel2->setFixedWidth(324);
    auto* layout = new QVBoxLayout(panel2);
    // The register panel places its own frames; the buffers sit 5 pixels in.
    layout->setContentsMargins(0, 0, 4, 4);
    layout->setSpacing(0);

    Panel = new RegisterPanel(m_state, panel2);
    Panel->setObjectName("RegisterPanel");
    layout->addWidget(Panel);
    layout->addStretch(1);

    auto* buffers = new QVBoxLayout;
    buffers->setContentsMargins(5, 0, 0, 0);
    buffers->setSpacing(0);
    buffers->addWidget(BlueLabel("Label50", QStringLiteral("Buffer Input:"), FixedFont(16)));
    Memo1 = BufferMemo("Memo1");
    buffers->addWidget(Memo1);
    buffers->addSpacing(4);
    buffers->addWidget(BlueLabel("Label86", QStringLiteral("Buffer Output:"), FixedFont(16)));
    Memo2 = BufferMemo("Memo2");
    buffers->addWidget(Memo2);
    layout->addLayout(buffers);
    return panel2;
}

void TMainForm::CreateMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    QAction* add = PopupMenu1->addAction(QStringLiteral("Aggiungi Segnalibro"));
    add->setObjectName("AggiungiSegnalibro1");
    VaialSegnalibro1 = PopupMenu1->addMenu(QStringLiteral("Vai al Segnalibro"));
    VaialSegnalibro1->setObjectName("VaialSegnalibro1");
    QAction* goTo = PopupMenu1->addAction(QString::fromUtf8("Posiziona all'indirizzo..."));
    goTo->setObjectName("Vaiallindirizzo1");
    QAction* toggle = PopupMenu1->addAction(QStringLiteral("BreakPoint Toggle"));
    toggle->setObjectName("BreakPointToggle1");
    connect(add, &QAction::triggered, this, &TMainForm::AggiungiSegnalibro1Click);
    connect(goTo, &QAction::triggered, this, &TMainForm::Vaiallindirizzo1Click);
    connect(toggle, &QAction::triggered, this, &TMainForm::BreakPointToggle1Click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    QAction* insert = PopupMenu2->addAction(QStringLiteral("Inserisci stringa come byte"));
    insert->setObjectName("Inseriscistringacomebyte1");
    connect(insert, &QAction::triggered, this, &TMainForm::Inseriscistringacomebyte1Click);
}

void TMainForm::ConnectWidgets() {
    connect(TBOpen, &QToolButton::clicked, this, &TMainForm::TBOpenClick);
    connect(TBClose, &QToolButton::clicked, this, &TMainForm::TBCloseClick);
    connect(TBSave, &QToolButton::clicked, this, &TMainForm::TBSaveClick);
    connect(TBCompile, &QToolButton::clicked, this, &TMainForm::TBCompileClick);
    connect(TBPlaySingle, &QToolButton::clicked, this, &TMainForm::TBPlaySingleClick);
    connect(TBPlay, &QToolButton::clicked, this, &TMainForm::TBPlayClick);
    connect(TBPause, &QToolButton::clicked, this, &TMainForm::TBPauseClick);
    connect(TBStop, &QToolButton::clicked, this, &TMainForm::TBStopClick);
    connect(TBPC, &QToolButton::clicked, this, &TMainForm::TBPCClick);
    connect(TBSP, &QToolButton::clicked, this, &TMainForm::TBSPClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TMainForm::ToolButton1Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TMainForm::ToolButton4Click);
    connect(ComboBox1, &QComboBox::activated, this, &TMainForm::ComboBox1Change);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TMainForm::MemoChange);
    connect(LBMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(LBMemo->viewport()->mapToGlobal(at)); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Memo->mapToGlobal(at)); });
    // The window sees F8 and F9 before whichever control has the focus.
    qApp->installEventFilter(this);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        if (QScreen* screen = this->screen()) {
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
        }
        // After the window is on screen, so that the About box opens over it.
        QTimer::singleShot(0, this, &TMainForm::FormShow);
    }
}

void TMainForm::FormShow() {
    PageControl1->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);
    m_programDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!m_programDir.endsWith(QDir::separator())) {
        m_programDir += QDir::separator();
    }
    m_state.PC = 0;
    m_state.IR = 0;
    m_state.SP = MachineState::kInitialSP;
    m_state.StartAddress = m_state.PC;
    m_breakpoints.Clear();
    Panel->ResetChangeMarks();
    Panel->RefreshMachineView();
    m_dialogs.About.exec();
    Memo->setFocus();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Only the first delivery: the focused control, or the window when nothing has the focus.
        QWidget* first = QApplication::focusWidget();
        if (first == nullptr) {
            first = QApplication::activeWindow();
        }
        if (watched == first && static_cast<QWidget*>(watched)->window() == this) {
            FormKeyDown(static_cast<QKeyEvent*>(event)->key());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(int key) {
    // Any modifier acts the same, the key is not consumed, and the buttons' state does not matter.
    if (key == Qt::Key_F8) {
        TBPlaySingleClick();
    } else if (key == Qt::Key_F9) {
        TBPlayClick();
    } else {
        return false;
    }
    return true;
}

// --- Machine ---------------------------------------------------------------------------------

void TMainForm::RebuildListingRow(std::uint16_t address) {
    m_listing.RebuildListingRow(address);
}

void TMainForm::HaltExecuted() {
    TBPauseClick();
}

void TMainForm::ExecuteStep() {
    m_machine->Step();
    RefreshMachineView();
    if (m_state.PC < m_listing.RowCount()) {
        const QModelIndex row = m_model->index(m_state.PC);
        LBMemo->setCurrentIndex(row);
        LBMemo->scrollTo(row, QAbstractItemView::EnsureVisible);
    }
}

void TMainForm::RefreshMachineView() {
    Panel->RefreshMachineView();
}

int TMainForm::SelectedRow() const {
    const QModelIndexList selected = LBMemo->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TMainForm::GoToAddress(int address) {
    if (address < 0 || address >= m_listing.RowCount()) {
        LBMemo->clearSelection();
        LBMemo->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex row = m_model->index(address);
    LBMemo->setCurrentIndex(row);
    LBMemo->scrollTo(row, QAbstractItemView::PositionAtTop);
}

void TMainForm::LoadCompiledImage(const QString& imagePath) {
    ClearBreakpointsAndBookmarks();
    m_state.PC = 0;
    m_state.IR = 0;
    m_state.SP = MachineState::kInitialSP;
    Panel->LastShown().SP = MachineState::kInitialSP;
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
    SetToolbarState(2);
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
        m_dialogs.DlgMsg.Show(2, true, QStringLiteral("ERRORE!!!\n\r\n\r"), message);
    } else {
        ReportError(message);
    }
}

void TMainForm::ReportError(const QString& message) {
    // The general error report: the handler ends here and the program goes on.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                    QMessageBox::Ok, this);
    box.setObjectName("ErrorReport");
    box.exec();
}

// --- Run control -----------------------------------------------------------------------------

void TMainForm::TBPlaySingleClick() {
    ExecuteStep();
}

void TMainForm::TBPlayClick() {
    ExecuteStep();
    TBPause->setEnabled(true);
    ShowSpeedControls(true);
    ComboBox1Change();
    Timer1->start();
}

void TMainForm::ShowSpeedControls(bool shown) {
    // The tool bar shows its widgets through their actions, but only at its next layout pass;
    // the widgets are set at once so that the state is right as soon as the handler returns.
    for (QAction* action : {m_speedLabelAction, m_speedComboAction}) {
        action->setVisible(shown);
    }
    Label5->setVisible(shown);
    ComboBox1->setVisible(shown);
}

void TMainForm::TBPauseClick() {
    Timer1->stop();
    TBPause->setEnabled(false);
    ShowSpeedControls(false);
}

void TMainForm::TBStopClick() {
    TBPauseClick();
    m_state.PC = m_state.StartAddress;
    GoToAddress(m_state.PC);
    RefreshMachineView();
}

void TMainForm::Timer1Timer() {
    if (IsBreakpoint(SelectedRow())) {
        TBPauseClick();
        return;
    }
    ExecuteStep();
}

void TMainForm::ComboBox1Change() {
    const int item = ComboBox1->currentIndex();
    if (item >= 0 && item < static_cast<int>(std::size(kSpeedIntervals))) {
        // On a running timer this restarts the period, so the new speed applies at once.
        Timer1->setInterval(kSpeedIntervals[item]);
    }
}

// --- Listing navigation ----------------------------------------------------------------------

void TMainForm::TBPCClick() {
    GoToAddress(m_state.PC);
}

void TMainForm::TBSPClick() {
    GoToAddress(m_state.SP);
}

void TMainForm::BreakPointToggle1Click() {
    m_breakpoints.Toggle(SelectedRow());
    LBMemo->viewport()->update();
}

void TMainForm::AggiungiSegnalibro1Click() {
    const QString caption = QString::fromStdString(BookmarkCaption(SelectedRow()));
    QMenu* bookmark = VaialSegnalibro1->addMenu(caption);
    bookmark->setObjectName("Bookmark");
    QAction* remove = bookmark->addAction(QStringLiteral("Delete"));
    // Pointing at the bookmark opens its sub-menu, and that is its action: the listing moves.
    connect(bookmark, &QMenu::aboutToShow, this, [this, bookmark] {
        const std::optional<int> address =
            ParseHexInteger(bookmark->title().toLatin1().toStdString());
        GoToAddress(address.value_or(-1));
    });
    connect(remove, &QAction::triggered, this, [this, bookmark] {
        VaialSegnalibro1->removeAction(bookmark->menuAction());
        bookmark->deleteLater();
    });
}

void TMainForm::ClearBreakpointsAndBookmarks() {
    m_breakpoints.Clear();
    for (QAction* entry : VaialSegnalibro1->actions()) {
        VaialSegnalibro1->removeAction(entry);
        if (entry->menu() != nullptr) {
            entry->menu()->deleteLater();
        }
    }
    LBMemo->viewport()->update();
}

void TMainForm::Vaiallindirizzo1Click() {
    if (m_dialogs.AddrInput.exec() != 1) {
        return;
    }
    const std::string text = m_dialogs.AddrInput.Edit1->text().toLatin1().toStdString();
    const std::optional<int> address = ParseHexInteger(text);
    if (!address) {
        ReportError(QString::fromStdString(HexConversionError(text)));
        return;
    }
    GoToAddress(*address);
}

// --- About and help --------------------------------------------------------------------------

void TMainForm::ToolButton1Click() {
    m_dialogs.About.exec();
}

QString HelpDocument(const QString& programDir) {
    // "help.pdf" of the current directory first, as always; then the manual that ships with the
    // program, beside it in the build or in share/doc/tarvix once installed.
    const QString name = QStringLiteral("help.pdf");
    const QStringList candidates = {name, QDir(programDir).filePath(name),
                                    QDir(programDir).filePath("../share/doc/tarvix/" + name)};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return name;
}

void TMainForm::ToolButton4Click() {
    m_dialogs.About.ShellOpen(HelpDocument(m_programDir));
}

// --- Source -----------------------------------------------------------------------------------

void TMainForm::SetToolbarState(int state) {
    if (state < 0 || state > 2) {
        return;
    }
    if (state == 0) {
        TBClose->setEnabled(false);
        TBSave->setEnabled(false);
        TBCompile->setEnabled(false);
    }
    const bool runnable = state == 2;
    for (QToolButton* button : {TBPlaySingle, TBPlay, TBStop, TBPC, TBSP}) {
        button->setEnabled(runnable);
    }
    TBPause->setEnabled(false);
    ShowSpeedControls(false);
}

void TMainForm::MemoChange() {
    m_modified = true;
    TBSave->setEnabled(true);
    TBClose->setEnabled(true);
    TBCompile->setEnabled(true);
    SetToolbarState(1);
}

// --- Source file commands ----------------------------------------------------------------------

namespace {

const char* const kWarning = "ATTENZIONE!!!\n\r\n\r";
const char* const kError = "ERRORE!!!\n\r\n\r";

}  // namespace

bool TMainForm::Confirm(const QString& question) {
    return m_dialogs.DlgMsg.Show(0, false, QString::fromUtf8(kWarning), question) == 1;
}

void TMainForm::ShowError(const QString& body) {
    m_dialogs.DlgMsg.Show(2, true, QString::fromUtf8(kError), body);
}

QString TMainForm::EditorText() const {
    // The raw text keeps the no-break space (0xA0), which toPlainText() turns into a blank.
    return Memo->document()->toRawText();
}

bool TMainForm::ChooseFile(bool forSaving) {
    OpenDialog1->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!m_dialogFileName.isEmpty()) {
        OpenDialog1->selectFile(m_dialogFileName);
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
            m_modified = false;
            TBSave->setEnabled(false);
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

void TMainForm::SetSourceSaved() {
    StatusText->setText(QStringLiteral(" Filename: ") + QDir::toNativeSeparators(m_dialogFileName));
    m_currentFileName = m_dialogFileName;
}

bool TMainForm::SaveSource() {
    bool ok = false;
    if (QFileInfo::exists(m_dialogFileName) && !m_currentFileName.isEmpty()) {
        ok = true;
    } else {
        // A cancelled dialog writes nothing and asks nothing.
        if (!ChooseFile(true)) {
            return false;
        }
        ok = true;
        if (m_currentFileName.isEmpty() && QFileInfo::exists(m_dialogFileName)) {
            ok = Confirm(QString::fromUtf8(
                "Il file specificato \u00e8 esistente.\n\r\n\rSovrascrivo il file?"));
        }
    }
    if (!ok || !WriteEditorText(m_dialogFileName)) {
        return false;
    }
    SetSourceSaved();
    return true;
}

void TMainForm::TBSaveClick() {
    SaveSource();
}

void TMainForm::TBOpenClick() {
    if (m_modified) {
        if (!Confirm(QString::fromUtf8(
                "Il file corrente \u00e8 stato modificato.\n\rProcedo al salvataggio?"))) {
            return;
        }
        // A named source goes back to its file; an unnamed one (or one whose file is gone) is
        // saved as the save command does, so no other file is overwritten without a question.
        const bool written = !m_currentFileName.isEmpty() && QFileInfo::exists(m_dialogFileName)
                                 ? WriteEditorText(m_dialogFileName)
                                 : SaveSource();
        if (!written) {
            return;
        }
    }
    if (!ChooseFile(false)) {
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
    m_modified = false;
    TBSave->setEnabled(false);
    RefreshMachineView();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(0);
    SetSourceSaved();
}

void TMainForm::TBCloseClick() {
    if (m_modified && !Confirm(QString::fromUtf8(
                          "Le modifiche al file corrente verranno perse.\n\r\n\rProcedo?"))) {
        return;
    }
    Memo1->clear();
    Memo2->clear();
    m_buffers->Reset();
    m_currentFileName.clear();
    StatusText->clear();
    Memo->clear();
    SetToolbarState(0);
    ClearBreakpointsAndBookmarks();
    m_modified = false;
    m_state.R.fill(0);
    m_state.PC = 0;
    m_state.IR = 0;
    m_state.SP = MachineState::kInitialSP;
    Panel->LastShown().SP = MachineState::kInitialSP;
    m_state.StartAddress = 0;
    Panel->ResetChangeMarks();
    RefreshMachineView();
    m_listing.Clear();
    GoToAddress(m_state.PC);
    PageControl1->setCurrentIndex(0);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Unsaved work is not lost without a word.
    if (m_modified && !Confirm(QString::fromUtf8(
                          "Le modifiche al file corrente verranno perse.\n\r\n\rProcedo?"))) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

void TMainForm::TBCompileClick() {
    if (m_modified) {
        TBSaveClick();
    }
    const CompileResult result = CompileWithAssembler(
        m_programDir, m_dialogFileName, kAssemblerTimeoutMs, CompileWorkDir(m_programDir));
    if (result.Succeeded()) {
        LoadCompiledImage(result.imagePath);
        return;
    }
    PageControl1->setCurrentIndex(0);
    ShowError(result.message);
    if (result.outcome == CompileOutcome::AssemblyFailed) {
        const TextSelection line =
            ErrorLineSelection(EditorText(), ErrorLineNumber(result.outputText));
        Memo->setFocus();
        QTextCursor cursor = Memo->textCursor();
        cursor.setPosition(line.start);
        cursor.setPosition(line.start + line.length, QTextCursor::KeepAnchor);
        Memo->setTextCursor(cursor);
    }
    SetToolbarState(1);
}

void TMainForm::Inseriscistringacomebyte1Click() {
    TInputStringa& dialog = m_dialogs.InputStringa;
    if (dialog.exec() != 1) {
        return;
    }
    const int start = Memo->textCursor().selectionStart();
    const StringInsertion insertion =
        InsertByteBlock(EditorText(), start, dialog.Edit1->text(), dialog.CheckBox1->isChecked());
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
