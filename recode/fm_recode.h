#pragma once
// The program's one window: the panel with the three stacked views and the gauge, the main menu,
// the keys, and the handlers that start every command.

#include <QList>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>
#include <atomic>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "block_file.h"
#include "edit_history.h"
#include "ports.h"
#include "repair_command.h"
#include "session.h"
#include "viewer_state.h"

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QDragEnterEvent;
class QDropEvent;
class QProgressBar;

namespace recode {
class RowView;
class TextViewModel;
class HexViewModel;
class HelpViewPort;
class Gauge;
class WindowAdapter;
class FolderSearch;
class DialogKitPort;
class MessageBar;
class FindBar;
class Questions;
class QuestionBoxes;
class OverwriteCheck;
class StatusLine;
}  // namespace recode

class TfmRecode : public QMainWindow {
    Q_OBJECT
    friend class recode::WindowAdapter;
    friend class recode::FolderSearch;

  public:
    // dialogs and files default to the dialog kit and the real file system; tests pass their own.
    explicit TfmRecode(engine::DialogPort* dialogs = nullptr, engine::FileSystem* files = nullptr,
                       QWidget* parent = nullptr);
    ~TfmRecode() override;
    // What an earlier run chose is taken from `settings` (the rules, the line ends, the views'
    // colours, the window's place and size, the recent files), and every change is kept there.
    // Without it (tests) the window starts as on a first run and keeps nothing.
    void keepSettingsIn(std::unique_ptr<QSettings> settings);
    // What the window asks before it would lose unwritten changes or write over a file; message
    // boxes unless set (tests answer from memory).
    void setQuestions(recode::Questions* questions) { questions_ = questions; }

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
    recode::RowView* ListBox2 = nullptr;  // the hex view
    recode::RowView* ListBox1 = nullptr;  // the text view
    QPlainTextEdit* Memo1 = nullptr;      // the help view
    QMenuBar* MainMenu1 = nullptr;
    recode::MessageBar* messageBar = nullptr;
    recode::FindBar* findBar = nullptr;
    recode::StatusLine* statusLine = nullptr;  // by the true rules only

    QMenu* mnuPreamb = nullptr;
    QAction *mnuNewFile = nullptr, *mnuNoUnpack = nullptr, *mnuBase64 = nullptr, *mnuUUE = nullptr,
            *mnuMIMEQP = nullptr, *mnuMail = nullptr;
    QMenu* mnuRead = nullptr;
    QAction *mnuRW = nullptr, *mnuRD = nullptr, *mnuRK = nullptr, *mnuRL = nullptr,
            *mnuRISO = nullptr, *mnuAutoRead = nullptr, *mnuLinesRead = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction *mnuDosLines = nullptr, *mnuUnixLines = nullptr, *N1 = nullptr,
            *mnuCutSelected = nullptr, *mnuTabs = nullptr, *mnuNumerate = nullptr,
            *mnuClearCol = nullptr, *mnuBackToLatin = nullptr, *N2 = nullptr, *mnuAsText = nullptr,
            *mnuAsHex = nullptr, *mnuStatist = nullptr, *mnuExact = nullptr, *mnuRepair = nullptr;
    QMenu* mnuWrite = nullptr;
    QAction *mnuWW = nullptr, *mnuWD = nullptr, *mnuWK = nullptr, *mnuWL = nullptr;
    QAction* mnuFinish = nullptr;
    QMenu* mnuRecent = nullptr;  // the last files read, with their code and unpacking
    QAction* mnuTrustCharset = nullptr;  // letters: read each part in the charset it names
    QAction *mnuUndo = nullptr, *mnuRedo = nullptr;  // the edits of the text view's lines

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
    void mnuLinesReadClick();
    void mnuPreambClick(QAction* sender);
    void FormShow();
    void mnuNewFileClick(QAction* sender);
    void ShowView(int view);
    // The message bar above the views (engine::WindowPort::showMessage); offerExact adds a
    // button that turns exact recoding on and does the last read or write again.
    void showMessage(const QString& text, bool offerExact = false);
    void clearMessage();

    // Ctrl+F opens the find bar; F3 and Shift+F3 find the next and the previous match in the
    // view in front; Ctrl+G goes to a line (text view) or an offset (hex view).
    void openFind();
    void closeFind();
    void findNext(bool backward);
    void goTo();
    void clearGoToComplaint();
    void hexAtCurrentLine();
    // Makes a row of the view in front current, as a found match or a go-to does.
    void showRow(int view, std::int64_t row);
    void showBytes(std::int64_t position, std::int64_t count);
    QString askText(const QString& caption, const QString& label, bool* ok);

    // Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z): the last edit of the lines taken back, or done again.
    void mnuUndoClick();
    void mnuRedoClick();
    // Ctrl+C and Ctrl+A in the view in front; its context menu (the caller owns it).
    void copySelection();
    void selectAll();
    QMenu* contextMenu(int view);
    // Ctrl++ / Ctrl+- (and Ctrl with the wheel) make the text and hex views' font larger or
    // smaller by a point, Ctrl+0 as it was; kept with the settings.
    void zoomBy(int points);
    void zoomReset();
    int zoom() const { return zoom_; }
    void updateStatus();

    // Reads a file dropped on the window or chosen from the recent files.
    void readFile(const QString& path, std::optional<engine::ReadCode> code = std::nullopt,
                  std::optional<engine::Unpacking> unpacking = std::nullopt);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void createComponents();
    void createActions();
    void nameItems();
    void connectItems();
    QAction* addItem(QMenu* menu, const QString& caption, QActionGroup* group = nullptr);
    QList<QAction*> addCodeItems(QMenu* menu, bool writing, QActionGroup* group,
                                 std::initializer_list<QAction**> firstItems);
    void giveAccessKeys();
    void syncMenu();
    void applyFonts();
    QWidget* viewWidget(int view) const;
    void setBusyCursor(bool busy);
    void restoreAfterError();
    // Runs work on a thread of its own while the window stays drawn, with the gauge once it
    // takes a while; Esc asks it to stop. No command can start meanwhile.
    template <class Result, class Work>
    Result runOffThread(Work&& work);
    bool newKey(QKeyEvent* key);

    // While a command works, the window takes no key or click (they would change the views
    // under it, or start another command once it ends); Esc asks the work to stop and never
    // reaches the classic handler, which would close the window.
    void beginWork();
    void endWork();
    bool heldBack(QObject* watched, QEvent* event);
    bool working_ = false;

    // Runs one handler's work; an error that breaks it off is shown here and the window stays
    // usable. Returns true when Esc stopped it.
    bool guarded(const std::function<void()>& work);

    std::optional<engine::ReadCode> readCodeOf(QAction* item) const;
    std::optional<engine::WriteCode> writeCodeOf(QAction* item) const;
    engine::Unpacking unpackingOf(QAction* item) const;

    QAction* readItemOf(engine::Code code) const;
    // `aside`, when valid, is the look at the file's head made beside the read.
    void suggestOtherCode(std::future<std::optional<engine::HeadLook>> aside);
    std::optional<engine::HeadLook> lookAfterRead(
        std::future<std::optional<engine::HeadLook>> aside);
    void offerRepair(const std::string& offer);
    // The repair a read in a code of the detector's ranking found to offer, once its chooser
    // has said which code it read in.
    std::optional<std::string> pendingRepair_;
    void offerPendingRepair();
    void readDetected();
    void readNextDetected();
    void readStopped();
    bool choosingCode_ = false;  // a read in a code of the detector's ranking is under way
    bool suggesting_ = false;    // the message bar suggests the ranking's first code
    bool lastReadDone_ = false;  // the last read finished, so the views show the file in its code

    // Undo and redo. An edit's step is made before it (what it will change) and kept after it.
    recode::EditHistory history_;
    recode::EditStep stepBefore(recode::EditStep::Kind kind) const;
    void keepStep(recode::EditStep step);
    void rereadSwitched(bool on);
    bool keepHistory_ = false;  // a read that undoes or redoes the blanking keeps the history

    // By the true rules nothing unwritten is lost without asking: a read, a new file or the exit
    // asks whether to write first. True when the work may go on. Once asked, the reads of the
    // same command ask no more (ChangesLetGo).
    bool mayLoseChanges();
    bool mayWriteOver(const std::string& name);
    class ChangesLetGo {
      public:
        explicit ChangesLetGo(TfmRecode& w) : w_(w) { ++w_.changesLetGo_; }
        ~ChangesLetGo() { --w_.changesLetGo_; }
        ChangesLetGo(const ChangesLetGo&) = delete;
        ChangesLetGo& operator=(const ChangesLetGo&) = delete;

      private:
        TfmRecode& w_;
    };
    int changesLetGo_ = 0;
    bool exitAnyway_ = false;
    recode::Questions* questions_ = nullptr;
    std::unique_ptr<recode::QuestionBoxes> ownQuestions_;
    std::unique_ptr<recode::OverwriteCheck> outputCheck_;
    int zoom_ = 0;

    // The last match found, where F3 goes on from; a read forgets it.
    struct FoundAt {
        int view = -1;
        std::int64_t line = -1;  // text: the line; hex: the byte position
        std::size_t byte = 0;
    } found_;
    bool offThread_ = false;  // a search runs on its own thread
    // Esc was pressed while work ran: a search looks at it, a read or a write stops at its
    // next step on the gauge.
    std::atomic<bool> stopWork_{false};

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
    // Builds the detector's and the repair's tables while the window waits for its first file:
    // after every read they look at the text, and the first look would otherwise build them.
    std::thread tablesAhead_;
    std::unique_ptr<QSettings> settings_;
    static constexpr const char* kRulesKey = "rules/keepEveryCharacter";
    // The recent files, newest first: each "code name <tab> unpacking <tab> path".
    QStringList recent_;
    static constexpr int kRecentFiles = 10;
    void rememberRead();
    void fillRecentMenu();
    void keepSetting(const char* key, const QVariant& value);

    QWidget* viewArea_ = nullptr;  // the three views' common parent
    std::string caption_;
    bool busyCursor_ = false;
    bool textFixedPitch_ = false;  // the text view's font is the fixed-pitch one
    bool hexRowsSelectable_ = false;  // the hex view selects many rows
    int commandDepth_ = 0;
    std::optional<QStringList> arguments_;
};
