#pragma once
// The program's one window: the panel with the three stacked views and the gauge, the main menu,
// the keys, and the handlers that start every command.

#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>

#include "block_file.h"
#include "ports.h"
#include "session.h"
#include "viewer_state.h"

class QAction;
class QActionGroup;
class QFrame;
class QListView;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;

namespace recode {
class TextViewModel;
class HexViewModel;
class HelpViewPort;
class Gauge;
class WindowAdapter;
class DialogKitPort;
class MessageBar;
}  // namespace recode

class TfmRecode : public QMainWindow {
    Q_OBJECT
    friend class recode::WindowAdapter;

  public:
    // dialogs and files default to the dialog kit and the real file system; tests pass their own.
    explicit TfmRecode(engine::DialogPort* dialogs = nullptr, engine::FileSystem* files = nullptr,
                       QWidget* parent = nullptr);
    ~TfmRecode() override;
    // The rule set chosen in an earlier run is taken from `settings`, and every change is kept
    // there. Without it (tests) the window starts classic and keeps nothing.
    void keepRulesIn(std::unique_ptr<QSettings> settings);

    // The command line whose first argument start-up reads; QCoreApplication::arguments() unless
    // set.
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }

    engine::ViewerState& state() { return state_; }
    engine::Session& session() { return *session_; }
    recode::TextViewModel& textModel() { return *textModel_; }
    recode::HexViewModel& hexModel() { return *hexModel_; }
    engine::HelpView& helpPort();
    engine::WindowPort& windowPort();

    // The components.
    QFrame* Panel1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QListView* ListBox2 = nullptr;    // the hex view
    QListView* ListBox1 = nullptr;    // the text view
    QPlainTextEdit* Memo1 = nullptr;  // the help view
    QMenuBar* MainMenu1 = nullptr;
    recode::MessageBar* messageBar = nullptr;

    QMenu* mnuPreamb = nullptr;
    QAction *mnuNewFile = nullptr, *mnuNoUnpack = nullptr, *mnuBase64 = nullptr, *mnuUUE = nullptr,
            *mnuMIMEQP = nullptr, *mnuMail = nullptr;
    QMenu* mnuRead = nullptr;
    QAction *mnuRW = nullptr, *mnuRD = nullptr, *mnuRK = nullptr, *mnuRL = nullptr,
            *mnuRISO = nullptr, *mnuAutoRead = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction *mnuDosLines = nullptr, *mnuUnixLines = nullptr, *N1 = nullptr,
            *mnuCutSelected = nullptr, *mnuTabs = nullptr, *mnuNumerate = nullptr,
            *mnuClearCol = nullptr, *mnuBackToLatin = nullptr, *N2 = nullptr, *mnuAsText = nullptr,
            *mnuAsHex = nullptr, *mnuStatist = nullptr, *mnuExact = nullptr, *mnuRepair = nullptr;
    QMenu* mnuWrite = nullptr;
    QAction *mnuWW = nullptr, *mnuWD = nullptr, *mnuWK = nullptr, *mnuWL = nullptr;
    QAction* mnuFinish = nullptr;

  public slots:
    // The handlers. A null sender means "no Sender": the read repeats in the checked code.
    void mnuReadClick(QAction* sender);
    void mnuWriteClick(QAction* sender);
    void mnuLinesStyleClick(QAction* sender);
    void mnuFinishClick(QObject* sender);
    void mnuTabsClick();
    void KeyDown(QObject* sender, int key);
    void mnuAsHexClick();
    void mnuAsTextClick();
    void mnuBackToLatinClick();
    void mnuCutSelectedClick();
    void mnuStatistClick();
    void mnuNumerateClick();
    void mnuClearColClick();
    void mnuExactClick();
    void mnuRepairClick();
    void setRules(engine::Rules rules);
    void mnuAutoReadClick();
    void mnuPreambClick(QAction* sender);
    void FormShow();
    void mnuNewFileClick(QAction* sender);
    void ShowView(int view);
    // The message bar above the views (engine::WindowPort::showMessage); offerExact adds a
    // button that turns exact recoding on and does the last read or write again.
    void showMessage(const QString& text, bool offerExact = false);
    void clearMessage();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void createComponents();
    void createActions();
    QAction* addItem(QMenu* menu, const QString& caption, QActionGroup* group = nullptr);
    QList<QAction*> addCodeItems(QMenu* menu, bool writing, QActionGroup* group,
                                 std::initializer_list<QAction**> firstItems);
    void giveAccessKeys();
    void syncMenu();
    QWidget* viewWidget(int view) const;
    void setBusyCursor(bool busy);
    void restoreAfterError();

    // Runs one handler's work; an error that breaks it off is shown here and the window stays
    // usable.
    template <class Work>
    void guarded(Work&& work);

    std::optional<engine::ReadCode> readCodeOf(QAction* item) const;
    std::optional<engine::WriteCode> writeCodeOf(QAction* item) const;
    engine::Unpacking unpackingOf(QAction* item) const;

    QAction* readItemOf(engine::Code code) const;
    void suggestOtherCode();
    void offerRepair();
    void readDetected();
    void readNextDetected();
    bool choosingCode_ = false;  // a read in a code of the detector's ranking is under way
    bool suggesting_ = false;    // the message bar suggests the ranking's first code

    // The code item of the last read or write, which the message bar's button repeats.
    QAction* lastCommand_ = nullptr;

    // The code items of the two menus, in the order of the table of codes.
    QList<QAction*> readItems_;
    QList<QAction*> writeItems_;

    engine::ViewerState state_;
    std::unique_ptr<engine::BlockFile> block_;
    std::unique_ptr<recode::TextViewModel> textModel_;
    std::unique_ptr<recode::HexViewModel> hexModel_;
    std::unique_ptr<recode::HelpViewPort> helpPort_;
    std::unique_ptr<recode::Gauge> gauge_;
    std::unique_ptr<recode::WindowAdapter> windowPort_;
    std::unique_ptr<recode::DialogKitPort> ownDialogs_;
    std::unique_ptr<engine::Session> session_;
    std::unique_ptr<QSettings> settings_;
    static constexpr const char* kRulesKey = "rules/keepEveryCharacter";

    QWidget* viewArea_ = nullptr;  // the three views' common parent
    std::string caption_;
    bool busyCursor_ = false;
    bool textFixedPitch_ = false;  // the text view's font is the fixed-pitch one
    int commandDepth_ = 0;
    std::optional<QStringList> arguments_;
};
