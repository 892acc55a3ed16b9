#pragma once

#include <QTranslator>
#include <array>
#include <memory>

#include "core/machine_state.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs/dlgvalueinput.h"
#include "dialogs/msg.h"
#include "window/main_form.h"

namespace tarvix {

// Qt's own texts (file dialogs, standard buttons, the text boxes' context menus) in Italian, like
// the rest of the window, whatever the user's locale. Installed for as long as it lives.
class QtItalianTexts {
public:
    QtItalianTexts();
    ~QtItalianTexts();
    QtItalianTexts(const QtItalianTexts&) = delete;
    QtItalianTexts& operator=(const QtItalianTexts&) = delete;

    // Whether Qt's Italian catalogue was found (Debian's qt6-translations-l10n).
    bool Loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// The whole program as it starts: the one machine state, then the windows in their order, the
// dialogs before the main window that is handed them. Members are made in the order they are
// declared. The program entry, the window tests, the benchmark and the screenshot tool all start
// the program through this one place.
struct TarvixProgram {
    TarvixProgram();
    ~TarvixProgram();
    TarvixProgram(const TarvixProgram&) = delete;
    TarvixProgram& operator=(const TarvixProgram&) = delete;

    // Before any window, so that every text is translated when it is made.
    QtItalianTexts italianTexts;
    // 64 KiB of memory: kept off the stack.
    std::unique_ptr<MachineState> machineState = std::make_unique<MachineState>();
    MachineState& state = *machineState;
    // One student's machine and its run control, on that state.
    MachineSession session{state};
    TAddrInput addrInput;
    TDlgMsg dlgMsg;
    TInputStringa inputStringa;
    TAbout about;
    TValueInput valueInput;
    TMainForm form{session, {addrInput, dlgMsg, inputStringa, about, valueInput}};

private:
    std::array<QDialog*, 5> Dialogs();
};

}  // namespace tarvix
