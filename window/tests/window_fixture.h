#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "display/buffer_box.h"
#include "editor/recent_files.h"
#include "testing/file_bytes.h"
#include "testing/modal_answers.h"
#include "window/program.h"

namespace tarvix {

// Waits for the next modal dialog of type T and lets answer() deal with it.
template <typename T = QDialog>
void AnswerNextModal(std::function<void(T*)> answer) {
    WhenNextModal<T>(std::move(answer));
}

// Answers the modal dialogs that a command shows, one step a dialog, in order. Each step gets the
// dialog and must close it. What was shown is logged; a dialog beyond the script is cancelled and
// logged as unexpected, so a test never hangs and never misses an extra question.
class DialogScript {
public:
    using Step = std::function<void(QWidget*)>;

    explicit DialogScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { Poll(); });
        m_poll.start(5);
    }
    const QStringList& Log() const { return m_log; }
    bool Finished() const { return m_next == m_steps.size(); }

    // Steps for the usual answers.
    static Step Answer(int result);  // the message dialog: 1 "Conferma", 3 "Annulla"
    static Step Choose(const QString& path);
    static Step Cancel();

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || m_busy) {
            return;
        }
        m_busy = true;
        if (auto* msg = qobject_cast<TDlgMsg*>(modal)) {
            m_log << msg->LaMsg->text();
        } else {
            m_log << modal->metaObject()->className();
        }
        if (m_next < m_steps.size()) {
            m_steps[m_next++](modal);
        } else {
            m_log << "unexpected";
            static_cast<QDialog*>(modal)->done(QDialog::Rejected);
        }
        m_busy = false;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QStringList m_log;
    QTimer m_poll;
    bool m_busy = false;
};

inline DialogScript::Step DialogScript::Answer(int result) {
    return [result](QWidget* modal) { static_cast<QDialog*>(modal)->done(result); };
}

inline DialogScript::Step DialogScript::Choose(const QString& path) {
    return [path](QWidget* modal) { QVERIFY(TypeFileName(modal, path)); };
}

inline DialogScript::Step DialogScript::Cancel() {
    return [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); };
}

#ifdef TARVIX_ASSEMBLER_PATH
// A program directory holding the real assembler, as the build lays it beside the window.
inline QString ProgramDirWithAssembler(const QTemporaryDir& dir) {
    const QString programDir = dir.filePath("program dir");
    QDir().mkpath(programDir);
    QFile::copy(TARVIX_ASSEMBLER_PATH, programDir + "/assembler");
    QFile::setPermissions(programDir + "/assembler", QFile::permissions(TARVIX_ASSEMBLER_PATH));
    return programDir + "/";
}
#endif

// The settings and data folders of this test process alone (recent files, recovery files), so
// that no test touches the user's own and test programs run side by side never share them.
inline void UseTestUserFolders() {
    static QTemporaryDir folders;
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folders.filePath("data")));
        return true;
    }();
    Q_UNUSED(set);
}

// A user as a test wants one: new to the program, or coming back to what an earlier run left.
enum class UserData { Fresh, Kept };
struct UserFolders {
    explicit UserFolders(UserData data) {
        UseTestUserFolders();
        if (data == UserData::Fresh) {
            ForgetRecentFiles();
            UserSettings().remove("tema");
            QDir(RecoveryFolder()).removeRecursively();
        }
    }
};

// The whole program as main() builds it, shown, with the start-up About box answered.
// The run section's text after executed instructions since the load or reset.
inline QString RunText(const QString& status, std::uint64_t executed) {
    if (executed == 0) {
        return status;
    }
    return status +
           QStringLiteral(" dopo %1 %2")
               .arg(executed)
               .arg(executed == 1 ? QStringLiteral("istruzione") : QStringLiteral("istruzioni"));
}

struct Program : UserFolders, TarvixProgram {
    explicit Program(UserData data = UserData::Fresh) : UserFolders(data) {
        about.SetOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        AnswerNextModal<TAbout>([this](TAbout* modal) {
            ++aboutShown;
            modal->done(1);
        });
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(aboutShown, 1, 5000);
        QApplication::setActiveWindow(&form);
    }

    // An image file in a temporary folder.
    QString WriteImage(const QByteArray& content, const QString& name = "prog.exx") {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    int aboutShown = 0;
    std::vector<QUrl> opened;
};

}  // namespace tarvix
