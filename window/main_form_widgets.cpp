// Building the controls, connecting them, and enabling them by state.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/aboutdlg.h"
#include "dialogs/dialogform.h"
#include "display/buffer_box.h"
#include "display/register_panel.h"
#include "editor/source_highlighter.h"
#include "image/listing_delegate.h"
#include "image/listing_model.h"
#include "image/listing_view.h"
#include "resources/glyphs.h"
#include "window/check_panel.h"
#include "window/label_values_view.h"
#include "window/main_form.h"
#include "window/zoom.h"

namespace tarvix {

namespace {

const char* const kListingHint = "Usa il tasto destro del mouse per attivare il menu";

QWidget* Gap(const char* name, int width) {
    auto* gap = new QWidget;
    gap->setObjectName(name);
    gap->setProperty(kUnzoomedWidth, width);
    return gap;
}

}  // namespace

void ColourBlue(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(CurrentTheme().blue));
    label->setPalette(palette);
}

namespace {

QLabel* BlueLabel(const char* name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    ColourBlue(label);
    return label;
}

BufferBox* BufferMemo(const char* name) {
    auto* memo = new BufferBox;
    memo->setObjectName(name);
    return memo;
}

}  // namespace

void TMainForm::CreateWidgets() {
    setWindowTitle(QStringLiteral("Tarvix v1.7"));
    setWindowIcon(ApplicationIcon());

    addToolBar(CreateToolBar());

    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(CreateLeftPanel(), 1);
    // The right-hand panel scrolls only when a zoom makes it taller than the screen; as built it
    // always fits and shows no scroll bar.
    m_rightScroll = new QScrollArea;
    m_rightScroll->setObjectName("RightScroll");
    m_rightScroll->setFrameShape(QFrame::NoFrame);
    m_rightScroll->setWidgetResizable(true);
    m_rightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CreateRightPanel();
    columns->addWidget(m_rightScroll, 0);
    setCentralWidget(central);

    // Off as built, so that the window keeps its layout until a student asks for the list.
    // Off the tabs as built: the check adds it when it runs.
    Verifica = new CheckPanel(this);
    Verifica->hide();
    DockVariabili = new QDockWidget(QStringLiteral("Variabili"), this);
    DockVariabili->setObjectName("DockVariabili");
    Variabili = new LabelValuesView(m_state);
    Variabili->setObjectName("Variabili");
    DockVariabili->setWidget(Variabili);
    addDockWidget(Qt::RightDockWidgetArea, DockVariabili);
    DockVariabili->hide();
    Variabili1 = DockVariabili->toggleViewAction();
    Variabili1->setObjectName("Variabili1");
    Variabili1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    Variabili1->setShortcutVisibleInContextMenu(true);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    StatusText = new QLabel;
    StatusText->setObjectName("StatusText");
    StatusBar1->addWidget(StatusText, 1);
    StatusRun = new QLabel;
    StatusRun->setObjectName("StatusRun");
    StatusBar1->addPermanentWidget(StatusRun);
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(300);
    Timer1->setTimerType(Qt::PreciseTimer);

    // The unsaved text goes to the recovery file this long after the first edit not yet kept.
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setObjectName("RecoveryTimer");
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setInterval(kRecoveryDelayMs);

    CreateMenus();
    SetToolbarState(ToolbarState::NoSource);
    // Every size and font that the zoom scales is set there, at 100% as built.
    ApplyZoom();
    resize(minimumSize());
    // Only now, with its sizes set: a panel given to the scroll area earlier kept the height it
    // was first laid out for, and the output buffer ran past the window's bottom edge.
    m_rightScroll->setWidget(m_rightPanel);
}

QToolBar* TMainForm::CreateToolBar() {
    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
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
    button(TBVerifica, "TBVerifica", "Verifica con le prove", 14);
    ToolBar1->addWidget(Gap("ToolButton11", 19));
    button(TBPlaySingle, "TBPlaySingle", "Esegui un passo (F8)", 0);
    button(TBStepBack, "TBStepBack", "Torna indietro di un'istruzione (F7)", 13);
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
    ComboBox1->setEditable(false);
    ComboBox1->addItems({"2 sec", "1 sec", "600 msec", "400 msec", "200 msec", "100 msec",
                         "50 msec", "25 msec", "Massima"});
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

    Memo = new SourceEditor;
    Memo->setObjectName("Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTabChangesFocus(false);
    m_highlighter = new SourceHighlighter(Memo->document());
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
    Label49 = BlueLabel("Label49", QStringLiteral("Mem  EXA  BIN      DEC  ASCII Mnemonic"));
    // The header lies on a strip of its own, so that it can move sideways with the rows.
    m_listingHeader = new QWidget;
    m_listingHeader->setObjectName("ListingHeader");
    Label49->setParent(m_listingHeader);
    LBMemo = new ListingView;
    LBMemo->setObjectName("LBMemo");
    LBMemo->setUniformItemSizes(true);
    LBMemo->setSelectionMode(QAbstractItemView::SingleSelection);
    LBMemo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LBMemo->setToolTip(QString::fromUtf8(kListingHint));
    LBMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    LBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_model = new ListingModel(m_session.Listing(), m_state, this);
    LBMemo->setModel(m_model);
    m_listingDelegate = new ListingDelegate(m_session.Breakpoints(), BreakpointGlyph(16), LBMemo);
    LBMemo->setItemDelegate(m_listingDelegate);
    listingLayout->addWidget(m_listingHeader);
    listingLayout->addWidget(LBMemo, 1);
    PageControl1->addTab(tabSheet2, QStringLiteral("Compilato Eseguibile"));
    return panel3;
}

QWidget* TMainForm::CreateRightPanel() {
    auto* panel2 = new QWidget;
    panel2->setObjectName("Panel2");
    m_rightPanel = panel2;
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
    m_bufferLabels[0] = BlueLabel("Label50", QStringLiteral("Buffer Input:"));
    buffers->addWidget(m_bufferLabels[0]);
    Memo1 = BufferMemo("Memo1");
    buffers->addWidget(Memo1);
    buffers->addSpacing(4);
    m_bufferLabels[1] = BlueLabel("Label86", QStringLiteral("Buffer Output:"));
    buffers->addWidget(m_bufferLabels[1]);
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
    PopupMenu1->addSeparator();
    QAction* toCursor = PopupMenu1->addAction(QStringLiteral("Esegui fino al cursore"));
    toCursor->setObjectName("Eseguifinoalcursore1");
    toCursor->setShortcut(QKeySequence(Qt::Key_F4));
    toCursor->setShortcutVisibleInContextMenu(true);
    connect(toCursor, &QAction::triggered, this, &TMainForm::RunToCursorClick);
    connect(goTo, &QAction::triggered, this, &TMainForm::Vaiallindirizzo1Click);
    connect(toggle, &QAction::triggered, this, &TMainForm::BreakPointToggle1Click);
    PopupMenu1->addAction(Variabili1);
    Panel->addAction(Variabili1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    QAction* insert = PopupMenu2->addAction(QStringLiteral("Inserisci stringa come byte"));
    insert->setObjectName("Inseriscistringacomebyte1");
    connect(insert, &QAction::triggered, this, &TMainForm::Inseriscistringacomebyte1Click);
    QAction* saveAs = PopupMenu2->addAction(QStringLiteral("Salva con nome..."));
    saveAs->setObjectName("Salvaconnome1");
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAs->setShortcutVisibleInContextMenu(true);
    connect(saveAs, &QAction::triggered, this, &TMainForm::Salvaconnome1Click);
    PopupMenu2->addSeparator();
    QAction* lineToCursor = PopupMenu2->addAction(QStringLiteral("Esegui fino al cursore"));
    lineToCursor->setObjectName("Eseguifinoalcursore2");
    lineToCursor->setShortcut(QKeySequence(Qt::Key_F4));
    lineToCursor->setShortcutVisibleInContextMenu(true);
    connect(lineToCursor, &QAction::triggered, this, &TMainForm::RunToCursorClick);
}

void TMainForm::ConnectWidgets() {
    connect(Verifica, &CheckPanel::TryTest, this, &TMainForm::TryTest);
    connect(Verifica, &CheckPanel::ChooseSuite, this, &TMainForm::ScegliProveClick);
    connect(Verifica, &CheckPanel::CheckAgain, this, &TMainForm::TBVerificaClick);
    connect(Verifica, &CheckPanel::CloseRequested, this, &TMainForm::CloseCheck);
    connect(TBOpen, &QToolButton::clicked, this, &TMainForm::TBOpenClick);
    connect(TBClose, &QToolButton::clicked, this, &TMainForm::TBCloseClick);
    connect(TBSave, &QToolButton::clicked, this, &TMainForm::TBSaveClick);
    connect(TBCompile, &QToolButton::clicked, this, &TMainForm::TBCompileClick);
    connect(TBVerifica, &QToolButton::clicked, this, &TMainForm::TBVerificaClick);
    connect(TBPlaySingle, &QToolButton::clicked, this, &TMainForm::TBPlaySingleClick);
    connect(TBStepBack, &QToolButton::clicked, this, &TMainForm::TBStepBackClick);
    connect(TBPlay, &QToolButton::clicked, this, &TMainForm::TBPlayClick);
    connect(TBPause, &QToolButton::clicked, this, &TMainForm::TBPauseClick);
    connect(TBStop, &QToolButton::clicked, this, &TMainForm::TBStopClick);
    connect(TBPC, &QToolButton::clicked, this, &TMainForm::TBPCClick);
    connect(TBSP, &QToolButton::clicked, this, &TMainForm::TBSPClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TMainForm::ToolButton1Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TMainForm::ToolButton4Click);
    connect(ComboBox1, &QComboBox::activated, this, &TMainForm::ComboBox1Change);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(m_recoveryTimer, &QTimer::timeout, this, &TMainForm::KeepUnsavedText);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TMainForm::MemoChange);
    connect(LBMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(LBMemo->viewport()->mapToGlobal(at)); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Memo->mapToGlobal(at)); });
    connect(LBMemo, &QAbstractItemView::doubleClicked, this, &TMainForm::LBMemoDoubleClick);
    // The list comes beside the window's own layout rather than taking room from the listing:
    // the window grows by its width, and gives it back when the list goes.
    connect(Variabili1, &QAction::toggled, this, [this](bool shown) {
        if (isMaximized() || isFullScreen() || DockVariabili->isFloating()) {
            return;
        }
        if (shown && m_variablesWidth == 0) {
            m_variablesWidth = DockVariabili->sizeHint().width();
            resize(width() + m_variablesWidth, height());
        } else if (m_variablesWidth > 0) {
            resize(width() - m_variablesWidth, height());
            m_variablesWidth = 0;
        }
    });
    // Shown again, the list starts from the values as they are.
    connect(DockVariabili, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            Variabili->RefreshUnmarked();
        }
    });
    connect(Panel, &RegisterPanel::ValueDoubleClicked, this, &TMainForm::PanelDoubleClick);
    // The column names stay above their columns when the rows are scrolled sideways.
    connect(LBMemo->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { PlaceListingHeader(); });
    // Only the manual is a file: the About box's links are web and mail addresses.
    connect(&m_dialogs.About, &TAbout::OpenFailed, this, [this](const QUrl& url) {
        if (url.isLocalFile()) {
            ReportNoViewer(url.toLocalFile());
        }
    });
    // The window sees F8 and F9 before whichever control has the focus.
    qApp->installEventFilter(this);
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

void TMainForm::SetToolbarState(ToolbarState state) {
    if (state == ToolbarState::NoSource) {
        TBClose->setEnabled(false);
        TBSave->setEnabled(false);
        TBCompile->setEnabled(false);
        TBVerifica->setEnabled(false);
    }
    const bool runnable = state == ToolbarState::Runnable;
    for (QToolButton* button : {TBPlaySingle, TBPlay, TBStop, TBPC, TBSP}) {
        button->setEnabled(runnable);
    }
    UpdateStepBackButton();
    // Every state leaves pause off, so a running program is paused first: a timer left stepping
    // with the pause button off could only be stopped by F9 and a pause.
    TBPauseClick();
    // With the run buttons off, the run section says why rather than where PC was.
    if (state == ToolbarState::Editing) {
        SetRunStatus(RunStatus::NotCompiled, 0);
    } else if (state == ToolbarState::NoSource) {
        SetRunStatus(RunStatus::None, 0);
    }
}

}  // namespace tarvix
