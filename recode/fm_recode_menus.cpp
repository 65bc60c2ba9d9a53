// The main menu: its items, their names and access keys, and the checks that show the state.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "access_keys.h"
#include "codes.h"
#include "fm_recode.h"
#include "folder_search.h"
#include "line_codes_text.h"
#include "row_view.h"
#include "text_codec.h"
#include "window_fonts.h"
#include "window_texts.h"

// Builds the main menu once and afterwards keeps its checks in step with the state.
// createActions() makes the items, then names them, gives them access keys and connects them, in
// that order, because the later steps read the pointers and lists the first one fills. Items that
// stand for a code carry its number in their data, and readCodeOf() and writeCodeOf() turn it back
// into the typed value. A click changes the state through its handler, and syncMenu() copies the
// state back into the checks, the enabled flags and the status line.
QAction* TfmRecode::addItem(QMenu* menu, const QString& caption, QActionGroup* group) {
    auto* item = new QAction(caption, this);
    if (group) {
        item->setCheckable(true);
        group->addAction(item);
    }
    menu->addAction(item);
    return item;
}

void TfmRecode::createActions() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the bar inside the window on platforms such as macOS, which would otherwise move it to
    // the system's own menu bar.
    MainMenu1->setNativeMenuBar(false);

    // Each call makes a separate group owned by the window. Items exclude one another only within
    // their group, so every independent choice needs a group of its own.
    auto exclusive = [this] {
        auto* group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        return group;
    };

    mnuPreamb = MainMenu1->addMenu(QStringLiteral("Предварительно..."));
    mnuNewFile = addItem(mnuPreamb, QStringLiteral("Указать следующий файл..."));
    QActionGroup* unpacking = exclusive();
    mnuNoUnpack = addItem(mnuPreamb, QStringLiteral("Отключить распаковку"), unpacking);
    mnuBase64 = addItem(mnuPreamb, QStringLiteral("Включить BASE64-распаковку"), unpacking);
    mnuUUE = addItem(mnuPreamb, QStringLiteral("Включить UUDECODE"), unpacking);
    mnuMIMEQP = addItem(mnuPreamb, QStringLiteral("Включить MIMEQP-распаковку"), unpacking);
    mnuMail = addItem(mnuPreamb, QStringLiteral("Разобрать письмо (MIME)"), unpacking);
    // Off by default: a letter's part whose label the detector is sure is wrong is read in the
    // code it is in, and the message bar says so.
    mnuTrustCharset = addItem(mnuPreamb, QStringLiteral("Верить кодировке, указанной в письме"));
    mnuTrustCharset->setCheckable(true);
    mnuTrustCharset->setObjectName(QStringLiteral("mnuTrustCharset"));
    mnuRecent = mnuPreamb->addMenu(QStringLiteral("Недавние файлы"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    mnuRecent->menuAction()->setObjectName(QStringLiteral("mnuRecent"));
    new recode::FolderSearch(*this, mnuPreamb);

    mnuRead = MainMenu1->addMenu(QStringLiteral("Прочитать файл"));
    // The pointers are filled in the order of the code table: mnuRW gets the first readable code,
    // mnuRISO the fifth. Their order here must therefore follow the table's.
    readItems_ =
        addCodeItems(mnuRead, false, exclusive(), {&mnuRW, &mnuRD, &mnuRK, &mnuRL, &mnuRISO});
    // This item and the next are not in readItems_: they carry no code, belong to no group and
    // have handlers of their own.
    mnuAutoRead = addItem(mnuRead, QStringLiteral("определить код автоматически"));
    mnuLinesRead = addItem(mnuRead, recode::FromCp1251(engine::LineCodesItemCaption()));

    mnuOptions = MainMenu1->addMenu(QStringLiteral("Дополнительно..."));
    QActionGroup* lineEnds = exclusive();
    mnuDosLines = addItem(mnuOptions, QStringLiteral("Строки в стиле Dos/Windows"), lineEnds);
    mnuUnixLines = addItem(mnuOptions, QStringLiteral("Строки в стиле Unix"), lineEnds);
    // Rows of hyphens that are disabled items, not separators.
    N1 = addItem(mnuOptions, QString(29, QLatin1Char('-')));
    mnuCutSelected = addItem(mnuOptions, QStringLiteral("Вырезать выделенные строки"));
    mnuTabs = addItem(mnuOptions, QStringLiteral("Заменить \"Tab\" на пробелы"));
    mnuNumerate = addItem(mnuOptions, QStringLiteral("Нумеровать строки при чтении"));
    mnuClearCol = addItem(mnuOptions, QStringLiteral("Гасить 73-80 позиции строк"));
    mnuBackToLatin = addItem(mnuOptions, QStringLiteral("Вернуть латинские буквы"));
    N2 = addItem(mnuOptions, QString(27, QLatin1Char('-')));
    QActionGroup* viewModes = exclusive();
    mnuAsText = addItem(mnuOptions, QStringLiteral("выдать как текст  (F4)"), viewModes);
    mnuAsHex = addItem(mnuOptions, QStringLiteral("в шестнадцатиричном виде"), viewModes);
    mnuStatist = addItem(mnuOptions, QStringLiteral("Статистика по файлу"));
    mnuExact = addItem(mnuOptions, QStringLiteral("Все знаки без потерь и без старых ограничений"));
    mnuExact->setCheckable(true);
    mnuRepair = addItem(mnuOptions, QStringLiteral("Исправить текст, прочитанный не в том коде"));
    mnuUndo = addItem(mnuOptions, recode::FromCp1251(recode::window_texts::kUndoItem));
    mnuRedo = addItem(mnuOptions, recode::FromCp1251(recode::window_texts::kRedoItem));
    // Checkable but in no group, so each switches on and off by itself. Qt flips the check at the
    // click, before the handler runs; syncMenu() then sets it to what the state says.
    mnuNumerate->setCheckable(true);
    mnuClearCol->setCheckable(true);
    N1->setEnabled(false);
    N2->setEnabled(false);

    mnuWrite = MainMenu1->addMenu(QStringLiteral("Записать файл"));
    writeItems_ = addCodeItems(mnuWrite, true, exclusive(), {&mnuWW, &mnuWD, &mnuWK, &mnuWL});

    mnuFinish = MainMenu1->addAction(QStringLiteral("Конец"));

    // These steps must stay after the last item is made. nameItems() writes through the pointers,
    // giveAccessKeys() has to see all the captions of a menu to share out its keys, and
    // connectItems() walks readItems_ and writeItems_.
    nameItems();
    giveAccessKeys();
    connectItems();
}

// The items keep the names of the original form's components.
void TfmRecode::nameItems() {
    // Each pointer in the table is used without a null test, so an item listed here must have been
    // made in createActions(), either directly or through the pointer lists given to
    // addCodeItems().
    const std::pair<QObject*, const char*> names[] = {{mnuPreamb, "mnuPreamb"},
                                                      {mnuNewFile, "mnuNewFile"},
                                                      {mnuNoUnpack, "mnuNoUnpack"},
                                                      {mnuBase64, "mnuBase64"},
                                                      {mnuUUE, "mnuUUE"},
                                                      {mnuMIMEQP, "mnuMIMEQP"},
                                                      {mnuMail, "mnuMail"},
                                                      {mnuRead, "mnuRead"},
                                                      {mnuRW, "mnuRW"},
                                                      {mnuRD, "mnuRD"},
                                                      {mnuRK, "mnuRK"},
                                                      {mnuRL, "mnuRL"},
                                                      {mnuRISO, "mnuRISO"},
                                                      {mnuOptions, "mnuOptions"},
                                                      {mnuDosLines, "mnuDosLines"},
                                                      {mnuUnixLines, "mnuUnixLines"},
                                                      {N1, "N1"},
                                                      {mnuCutSelected, "mnuCutSelected"},
                                                      {mnuTabs, "mnuTabs"},
                                                      {mnuNumerate, "mnuNumerate"},
                                                      {mnuClearCol, "mnuClearCol"},
                                                      {mnuBackToLatin, "mnuBackToLatin"},
                                                      {N2, "N2"},
                                                      {mnuAsText, "mnuAsText"},
                                                      {mnuAsHex, "mnuAsHex"},
                                                      {mnuStatist, "mnuStatist"},
                                                      {mnuAutoRead, "mnuAutoRead"},
                                                      {mnuLinesRead, "mnuLinesRead"},
                                                      {mnuExact, "mnuExact"},
                                                      {mnuRepair, "mnuRepair"},
                                                      {mnuUndo, "mnuUndo"},
                                                      {mnuRedo, "mnuRedo"},
                                                      {mnuWrite, "mnuWrite"},
                                                      {mnuWW, "mnuWW"},
                                                      {mnuWD, "mnuWD"},
                                                      {mnuWK, "mnuWK"},
                                                      {mnuWL, "mnuWL"},
                                                      {mnuFinish, "mnuFinish"}};
    for (auto [object, name] : names) object->setObjectName(QLatin1String(name));
    // A menu and the action that shows it in the bar are two objects. Both get the same name, so a
    // search by name finds either one, depending on the type asked for.
    for (QMenu* menu : {mnuPreamb, mnuRead, mnuOptions, mnuWrite})
        menu->menuAction()->setObjectName(menu->objectName());
}

// The handlers hang on triggered, which a user's click emits but setChecked() does not. That lets
// syncMenu() set checks freely without starting a read or a write.
void TfmRecode::connectItems() {
    connect(mnuNewFile, &QAction::triggered, this, [this] { mnuNewFileClick(mnuNewFile); });
    // Only a loaded letter depends on this option at once, so only then is the user's consent to
    // lose changes needed and the file read again. In other cases the option is just kept in the
    // state. The consent comes before the option is changed, so a refusal leaves the state as it
    // was.
    connect(mnuTrustCharset, &QAction::triggered, this, [this] {
        if (state_.FileLoaded && state_.options.unpacking == engine::Unpacking::Mail &&
            !mayLoseChanges()) {
            syncMenu();  // the click's own check goes back
            return;
        }
        // Lives to the end of the handler, and so spans the second reading below as well.
        const ChangesLetGo letGo(*this);
        state_.options.trustCharset = !state_.options.trustCharset;
        syncMenu();
        if (state_.FileLoaded && state_.options.unpacking == engine::Unpacking::Mail)
            mnuReadClick(nullptr);
    });
    // The item is captured by value: a reference to the loop variable would dangle by the time of
    // the click. The shared handler gets the item to tell which one was clicked.
    for (QAction* item : {mnuNoUnpack, mnuBase64, mnuUUE, mnuMIMEQP, mnuMail})
        connect(item, &QAction::triggered, this, [this, item] { mnuPreambClick(item); });
    for (QAction* item : readItems_)
        connect(item, &QAction::triggered, this, [this, item] { mnuReadClick(item); });
    connect(mnuAutoRead, &QAction::triggered, this, &TfmRecode::mnuAutoReadClick);
    connect(mnuLinesRead, &QAction::triggered, this, &TfmRecode::mnuLinesReadClick);
    for (QAction* item : {mnuDosLines, mnuUnixLines})
        connect(item, &QAction::triggered, this, [this, item] { mnuLinesStyleClick(item); });
    connect(mnuCutSelected, &QAction::triggered, this, &TfmRecode::mnuCutSelectedClick);
    connect(mnuTabs, &QAction::triggered, this, &TfmRecode::mnuTabsClick);
    connect(mnuNumerate, &QAction::triggered, this, &TfmRecode::mnuNumerateClick);
    connect(mnuClearCol, &QAction::triggered, this, &TfmRecode::mnuClearColClick);
    connect(mnuBackToLatin, &QAction::triggered, this, &TfmRecode::mnuBackToLatinClick);
    connect(mnuAsText, &QAction::triggered, this, &TfmRecode::mnuAsTextClick);
    connect(mnuAsHex, &QAction::triggered, this, &TfmRecode::mnuAsHexClick);
    connect(mnuStatist, &QAction::triggered, this, &TfmRecode::mnuStatistClick);
    connect(mnuExact, &QAction::triggered, this, &TfmRecode::mnuExactClick);
    connect(mnuRepair, &QAction::triggered, this, &TfmRecode::mnuRepairClick);
    connect(mnuUndo, &QAction::triggered, this, &TfmRecode::mnuUndoClick);
    connect(mnuRedo, &QAction::triggered, this, &TfmRecode::mnuRedoClick);
    for (QAction* item : writeItems_)
        connect(item, &QAction::triggered, this, [this, item] { mnuWriteClick(item); });
    connect(mnuFinish, &QAction::triggered, this, [this] { mnuFinishClick(mnuFinish); });
}

// The code items all begin "в коде" or "в": their keys go on the code's own name (W for
// Windows, K for Koi-8, Л for латинице), which is what a user looks for.
void TfmRecode::giveAccessKeys() {
    QList<QAction*> bar = MainMenu1->actions();
    // Keys are shared out for each list apart, so the same letter may serve in two menus. The
    // bar's own list holds the menu titles. Items inside a submenu, such as those of mnuRecent,
    // are not reached here; only the submenu's title is.
    for (QList<QAction*> items : {bar, mnuPreamb->actions(), mnuRead->actions(),
                                  mnuOptions->actions(), mnuWrite->actions()}) {
        QStringList captions;
        QList<qsizetype> nameStarts;
        // Separators are in the list too, with an empty caption. They are kept, since the captions
        // are put back by index and a skipped one would shift the rest.
        for (QAction* item : items) {
            const QString caption = item->text();
            captions.push_back(caption);
            // The longer lead is tried first because it also begins with the shorter one. A
            // caption starting with "в коде " gives 7, one starting with just "в " gives 2, and
            // other items keep 0.
            qsizetype start = 0;
            if (readItems_.contains(item) || writeItems_.contains(item))
                for (const QString& lead : {QStringLiteral("в коде "), QStringLiteral("в ")})
                    if (caption.startsWith(lead)) {
                        start = lead.size();
                        break;
                    }
            nameStarts.push_back(start);
        }
        // Both lists have one entry per item, and the result is read by the same index, so it must
        // keep their length and order.
        captions = recode::WithAccessKeys(captions, nameStarts);
        for (qsizetype i = 0; i < items.size(); ++i) items[i]->setText(captions[i]);
    }
}

// The state holds the options as typed values; the menu shows them.
void TfmRecode::syncMenu() {
    const engine::Options& o = state_.options;
    // Checking one item of an exclusive group unchecks the others, so only the match is touched.
    // If no item stands for the code in the state, the earlier check stays.
    for (QAction* item : readItems_)
        if (readCodeOf(item) == o.readCode) item->setChecked(true);
    for (QAction* item : writeItems_)
        if (writeCodeOf(item) == o.writeCode) item->setChecked(true);
    for (QAction* item : {mnuNoUnpack, mnuBase64, mnuUUE, mnuMIMEQP, mnuMail})
        if (unpackingOf(item) == o.unpacking) item->setChecked(true);
    mnuNumerate->setChecked(o.numerate);
    mnuClearCol->setChecked(o.clearColumns);
    mnuExact->setChecked(o.rules == engine::Rules::True);
    mnuTrustCharset->setChecked(o.trustCharset);
    // Box drawing lines up only in a fixed-pitch font; the classic rules, which have none, keep
    // the text view's old look.
    const bool fixedPitch = o.rules == engine::Rules::True;
    if (fixedPitch != textFixedPitch_) {
        // The flag is remembered so that the font is set only when the rules change; KeyDown()
        // comes through here at each key. applyFonts() reads the same flag, so a later zoom keeps
        // the chosen font.
        textFixedPitch_ = fixedPitch;
        ListBox1->setFont(recode::Zoomed(fixedPitch ? recode::FixedPitchFont() : QFont(), zoom_));
    }
    // By the true rules rows of the dump are selected (and copied) as lines of the text are; the
    // classic hex view keeps its one row.
    if (fixedPitch != hexRowsSelectable_) {
        hexRowsSelectable_ = fixedPitch;
        ListBox2->setSelectionMode(fixedPitch ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    }
    (o.viewMode == engine::ViewMode::Text ? mnuAsText : mnuAsHex)->setChecked(true);
    (o.lineEnds == engine::LineEnds::Dos ? mnuDosLines : mnuUnixLines)->setChecked(true);
    // The title in the bar is disabled, which closes the whole menu. KeyDown() sets this flag from
    // FileLoaded and clears it when F1 opens the help.
    mnuOptions->menuAction()->setEnabled(state_.enabled.options);
    mnuWrite->menuAction()->setEnabled(state_.enabled.write);
    mnuBackToLatin->setEnabled(state_.enabled.backToLatin);
    // These two follow the history itself rather than a flag in the state, so a change to the
    // history shows here only after the next syncMenu().
    mnuUndo->setEnabled(history_.canUndo());
    mnuRedo->setEnabled(history_.canRedo());
    updateStatus();
}

std::optional<engine::ReadCode> TfmRecode::readCodeOf(QAction* item) const {
    // Without this test an item with no data, such as mnuAutoRead, would convert to 0 and pass for
    // the code numbered 0.
    if (!readItems_.contains(item)) return std::nullopt;
    return static_cast<engine::Code>(item->data().toInt());
}

std::optional<engine::WriteCode> TfmRecode::writeCodeOf(QAction* item) const {
    // Tests the write list alone: a read item gives no value here even when it carries the same
    // code number.
    if (!writeItems_.contains(item)) return std::nullopt;
    return static_cast<engine::Code>(item->data().toInt());
}

// One item per code of the table that can be read (or written), in its order; the codes that
// came later stand below a separator. The first items keep the names the window has always
// given them; the later ones are named after the code.
QList<QAction*> TfmRecode::addCodeItems(QMenu* menu, bool writing, QActionGroup* group,
                                        std::initializer_list<QAction**> firstItems) {
    QList<QAction*> items;
    auto named = firstItems.begin();
    bool separated = false;
    for (const engine::CodeInfo& code : engine::AllCodes()) {
        if (!(writing ? code.writable() : code.readable())) continue;
        // The separator goes in before the first later code that passed the test above. If no such
        // code fits this menu, there is none, and it is added at most once.
        if (code.afterSeparator && !separated) {
            menu->addSeparator();
            separated = true;
        }
        QAction* item = addItem(
            menu, recode::FromCp1251(writing ? code.writeCaption : code.readCaption), group);
        // The number must stay the value of the enum, since readCodeOf() and writeCodeOf() cast it
        // straight back.
        item->setData(static_cast<int>(code.id));
        // The suffix of the default output name, as a hint; the window shows no tooltips.
        item->setStatusTip(QString::fromLatin1(code.suffix));
        // Each step stores the item in the member the list points to and moves on. The write menu
        // gives four pointers, so its first four codes fill mnuWW to mnuWL, and a fifth is named
        // mnuWrite_ plus the code's name. With fewer codes than pointers the last members would
        // stay unset, and nameItems() uses them all.
        if (named != firstItems.end())
            **named++ = item;
        else
            item->setObjectName(QStringLiteral("%1_%2").arg(
                writing ? QStringLiteral("mnuWrite") : QStringLiteral("mnuRead"),
                QString::fromLatin1(code.name)));
        items.push_back(item);
    }
    return items;
}

engine::Unpacking TfmRecode::unpackingOf(QAction* item) const {
    if (item == mnuBase64) return engine::Unpacking::Base64;
    if (item == mnuUUE) return engine::Unpacking::Uu;
    if (item == mnuMIMEQP) return engine::Unpacking::QuotedPrintable;
    if (item == mnuMail) return engine::Unpacking::Mail;
    // Takes in mnuNoUnpack and also any item that has nothing to do with unpacking, so the caller
    // must pass one of the five.
    return engine::Unpacking::None;
}
