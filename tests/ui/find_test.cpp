// Find: the name matcher, the pre-order walk, the dialog's checks and the
// commands in a real frame.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <map>

#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/exfat/exfat_test_image.h"
#include "tests/support/tools.h"
#include "tests/ui/browser/browser_tree_builder.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/commands/find_dialog.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"

namespace {

// Converts each node's UTF-16 name to UTF-8, keeping the order of the input, so that a list of
// hits can be compared with a plain vector of strings.
std::vector<std::string> NamesOf(const std::vector<const NODE*>& nodes) {
  std::vector<std::string> names;
  for (const NODE* node : nodes) names.push_back(Utf16ToUtf8(node->name));
  return names;
}

// Every hit of criteria over root's tree, by repeated searches from the root.
std::vector<std::string> AllHits(const NODE* root, const FINDCRITERIA& criteria) {
  // The state is shared by every call in the loop, and foundNodes collects the hits in the order
  // FindInTree reports them.
  FINDSTATE state;
  state.criteria = criteria;
  // The walk starts at root->child, so the root itself is never a candidate. The loop ends only
  // when FindInTree returns something other than 1, so a search that kept reporting the same node
  // again would never end. The empty callback ignores each node it is handed.
  while (FindInTree(state, root->child, [](const NODE&) {}) == 1) {
  }
  return NamesOf(state.foundNodes);
}

// The tooltip of node's row in the contents list.
QString RowTooltip(ContentsListModel& model, const NODE* node) {
  // Asks the model for the tooltip role on the name column of the row that RowOf gives for the
  // node.
  return model.data(model.index(model.RowOf(node), COLUMN_NAME), Qt::ToolTipRole).toString();
}

}  // namespace

class FindTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives a pattern, a name, the case setting and the expected answer. The whole name
  // must be covered: "*.txt" fails on "x.txt2" because "2" is left over. In "backtracking", "*ab"
  // against "aab" first lets "*" take nothing. Then "a" matches the first "a", but "b" meets the
  // second "a" and fails, so "*" must take one "a" before "ab" matches the rest. An empty pattern
  // matches no name.
  void matchNameTable_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star matches all") << "*" << "anything.bin" << false << true;
    QTest::newRow("star matches empty") << "*" << "" << false << true;
    QTest::newRow("case folded") << "REPORT*" << "report.doc" << false << true;
    QTest::newRow("case kept") << "REPORT*" << "report.doc" << true << false;
    QTest::newRow("question one char") << "a?c" << "abc" << false << true;
    QTest::newRow("question not two") << "a?c" << "abcd" << false << false;
    QTest::newRow("question needs a char") << "a?c" << "ac" << false << false;
    QTest::newRow("trailing star empty run") << "a*" << "a" << false << true;
    QTest::newRow("extension") << "*.txt" << "x.txt" << false << true;
    QTest::newRow("whole name: longer extension") << "*.txt" << "x.txt2" << false << false;
    QTest::newRow("whole name: a.extra") << "*.ext" << "a.extra" << false << false;
    QTest::newRow("backtracking") << "*ab" << "aab" << false << true;
    QTest::newRow("two stars") << "file*.*" << "file1.jpg" << false << true;
    QTest::newRow("two stars no dot") << "file*.*" << "file1" << false << false;
    QTest::newRow("literal without wildcards") << "abc" << "abc" << true << true;
    QTest::newRow("pattern longer") << "abcd" << "abc" << false << false;
    QTest::newRow("name longer") << "abc" << "abcd" << false << false;
    QTest::newRow("empty pattern") << "" << "a" << false << false;
  }
  void matchNameTable() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matchCase);
    QFETCH(bool, matches);
    // A matchCase of true passes no flags, and false passes MATCH_CASE_FOLD. That is why "REPORT*"
    // against "report.doc" flips between the "case folded" and "case kept" rows.
    QCOMPARE(MatchName(pattern.toStdU16String(), name.toStdU16String(), matchCase ? 0 : MATCH_CASE_FOLD), matches);
  }

  void findInTreeWalksInPreOrderAndSkipsReported() {
    TreeOwner tree;
    NODE* docs = tree.Folder(tree.Root(), "docs");
    tree.File(docs, "a.txt", 10);
    NODE* deep = tree.Folder(docs, "deep");
    tree.File(deep, "b.txt", 20);
    tree.File(tree.Root(), "c.txt", 30);
    FINDCRITERIA all;
    all.pattern = u"*";
    // Folders match "*" too. The expected order shows pre-order: "docs" comes before its contents,
    // the whole of "deep" comes before "c.txt", and siblings keep the order they were added in.
    QVERIFY(AllHits(tree.Root(), all) == (std::vector<std::string>{"docs", "a.txt", "deep", "b.txt", "c.txt"}));
    FINDCRITERIA texts;
    texts.pattern = u"*.TXT";
    // The lowercase names match "*.TXT" while matchCase is left at its default, so by default the
    // search ignores case.
    QVERIFY(AllHits(tree.Root(), texts) == (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    texts.matchCase = true;
    QVERIFY(AllHits(tree.Root(), texts).empty());
  }

  // The bounds are inclusive: the 1024-byte file is a hit both for "at least 1 KB" and for "at
  // most 1 KB". The file "g4" is 4294967296 bytes, which is 2^32 and does not fit in 32 bits, so
  // these rows also check sizes above that range.
  void findInTreeSizeBounds_data() {
    QTest::addColumn<int>("relation");
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QStringList>("hits");
    QTest::newRow("at least 1 KB") << int(SizeRelation::AtLeast) << qulonglong(1024) << QStringList{"k1024", "g4"};
    QTest::newRow("at most 1 KB") << int(SizeRelation::AtMost) << qulonglong(1024) << QStringList{"k1023", "k1024"};
    QTest::newRow("at most 4 GB") << int(SizeRelation::AtMost) << qulonglong(4294967296ULL)
                                  << QStringList{"k1023", "k1024", "g4"};
    QTest::newRow("at least 4 GB") << int(SizeRelation::AtLeast) << qulonglong(4294967296ULL) << QStringList{"g4"};
  }
  void findInTreeSizeBounds() {
    QFETCH(int, relation);
    QFETCH(qulonglong, limit);
    QFETCH(QStringList, hits);
    TreeOwner tree;
    tree.File(tree.Root(), "k1023", 1023);
    tree.File(tree.Root(), "k1024", 1024);
    tree.File(tree.Root(), "g4", 4294967296ULL);
    FINDCRITERIA criteria;
    // The pattern "?*" needs at least one character, so it matches every name here and only the
    // size bound decides which files are hits.
    criteria.pattern = u"?*";
    criteria.sizeEnabled = true;
    criteria.relation = static_cast<SizeRelation>(relation);
    criteria.sizeLimit = limit;
    std::vector<std::string> expected;
    // The expected hits stay in the order the files were added, because AllHits returns them in
    // the order of the walk.
    for (const QString& hit : hits) expected.push_back(hit.toStdString());
    QVERIFY(AllHits(tree.Root(), criteria) == expected);
  }

  void dialogSizesOptionsAndRangeMessage() {
    ScriptedMessageBoxes boxes;
    CFindDialog dialog;
    // The dialog opens collapsed. Search Now stays disabled until a pattern is typed, and the size
    // edit stays disabled until the size box is checked.
    QCOMPARE(dialog.size(), kFindCollapsedSize);
    QVERIFY(!dialog.searchNowButton().isEnabled());
    QCOMPARE(dialog.unitCombo().currentText(), QStringLiteral("GB"));
    QCOMPARE(dialog.relationCombo().currentText(), QStringLiteral("At most"));
    QVERIFY(!dialog.sizeEdit().isEnabled());
    QTest::mouseClick(&dialog.optionsButton(), Qt::LeftButton);
    QCOMPARE(dialog.size(), kFindExpandedSize);
    QCOMPARE(dialog.optionsButton().text(), QStringLiteral("&Hide Options"));
    QTest::mouseClick(&dialog.optionsButton(), Qt::LeftButton);
    QCOMPARE(dialog.size(), kFindCollapsedSize);
    dialog.patternEdit().setText(QStringLiteral("*.jpg"));
    QVERIFY(dialog.searchNowButton().isEnabled());
    dialog.sizeBox().setChecked(true);
    QVERIFY(dialog.sizeEdit().isEnabled() && dialog.unitCombo().isEnabled());
    // A new unit empties the size without a word while the person is still
    // choosing; only a value typed out of range brings the message.
    dialog.unitCombo().setCurrentText(QStringLiteral("KB"));
    QCOMPARE(dialog.sizeEdit().text(), QString());
    QVERIFY(boxes.shown.empty());
    QVERIFY(!dialog.searchNowButton().isEnabled());
    dialog.relationCombo().setCurrentText(QStringLiteral("At least"));
    QVERIFY(boxes.shown.empty());
    dialog.sizeEdit().setText(QStringLiteral("4194304"));  // 4 GB in KB: still in range
    QVERIFY(dialog.searchNowButton().isEnabled());
    // The value 4194305 KB is 1 KB above 4 GB. It disables Search Now and brings exactly one
    // message, with the range text checked on the next lines.
    dialog.sizeEdit().setText(QStringLiteral("4194305"));
    QVERIFY(!dialog.searchNowButton().isEnabled());
    QCOMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Please provide value in range of 1KB to 4GB"));
    dialog.sizeEdit().clear();  // emptying the box is not a value out of range
    QCOMPARE(boxes.shown.size(), size_t{1});
    dialog.sizeEdit().setText(QStringLiteral("1"));
    dialog.relationCombo().setCurrentText(QStringLiteral("At least"));
    dialog.sizeEdit().setText(QStringLiteral("1"));
    // A click on Search Now accepts the dialog, and the criteria are then read back from the
    // dialog.
    QTest::mouseClick(&dialog.searchNowButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QVERIFY(dialog.criteria().pattern == u"*.jpg");
    QVERIFY(dialog.criteria().sizeEnabled);
    QVERIFY(dialog.criteria().relation == SizeRelation::AtLeast);
    // A size of "1" with the unit KB is stored as 1 × 1024 = 1024, so the criteria hold the limit
    // in bytes.
    QCOMPARE(dialog.criteria().sizeLimit, std::uint64_t{1024});
  }

  // Leaving the size box never brings back a bound out of range, whichever
  // way the focus goes.
  void sizeFocusLossKeepsTheRangeCheck() {
    ScriptedMessageBoxes boxes;
    CFindDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // The keyboard focus and the Tab key only work in the active window, so the test waits for the
    // dialog to become active before it types.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(&dialog.patternEdit(), QStringLiteral("*.jpg"));
    QTest::mouseClick(&dialog.optionsButton(), Qt::LeftButton);
    dialog.sizeBox().setChecked(true);
    QLineEdit& size = dialog.sizeEdit();
    // Focus changes go through the event loop. QTRY_VERIFY waits until the size box has really
    // gained focus, and then until it has really lost it.
    const auto leaveSizeBox = [&] {
      size.setFocus();
      QTRY_VERIFY(size.hasFocus());
      QTest::keyClick(&size, Qt::Key_Tab);
      QTRY_VERIFY(!size.hasFocus());
    };
    const struct {
      const char* unit;
      const char* text;
      bool searchable;
    } cases[] = {
        {"GB", "5", false},      // above 4 GB
        {"GB", "4", true},
        {"KB", "", false},       // a new unit empties the box
        {"KB", "0", false},
        {"KB", "4194305", false},
        {"KB", "1", true},
        {"MB", "4096", true},
    };
    for (const auto& step : cases) {
      dialog.unitCombo().setCurrentText(QString::fromLatin1(step.unit));
      size.setFocus();
      // Selecting all and pressing Delete empties the box by key presses, so the edit reacts as it
      // would to a person typing.
      size.selectAll();
      QTest::keyClick(&size, Qt::Key_Delete);
      QTest::keyClicks(&size, QString::fromLatin1(step.text));
      leaveSizeBox();
      QCOMPARE(dialog.searchNowButton().isEnabled(), step.searchable);
      // Typing in the pattern does not bring it back either.
      QTest::keyClick(&dialog.patternEdit(), Qt::Key_End);
      QTest::keyClicks(&dialog.patternEdit(), QStringLiteral("x"));
      QCOMPARE(dialog.searchNowButton().isEnabled(), step.searchable);
    }
    // A direct loss of focus to another window gives the same answer.
    dialog.unitCombo().setCurrentText(QStringLiteral("GB"));
    size.setText(QStringLiteral("9"));
    QVERIFY(!dialog.searchNowButton().isEnabled());
    // Sending the FocusOut event directly, with the ActiveWindowFocusReason, mimics a switch to
    // another window without opening one.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&size, &focusOut);
    QVERIFY(!dialog.searchNowButton().isEnabled());
    // Without the size bound the pattern alone counts.
    dialog.sizeBox().setChecked(false);
    QVERIFY(dialog.searchNowButton().isEnabled());
    // The out-of-range values did bring messages. The test checks only that some were shown and
    // does not count them.
    QVERIFY(!boxes.shown.empty());
  }

  void findNextToEntryNotFoundAndEsc() {
    ScriptedMessageBoxes boxes;
    TreeOwner tree;
    NODE* photos = tree.Folder(tree.Root(), "photos");
    NODE* first = tree.File(photos, "one.jpg", 100);
    tree.File(photos, "two.txt", 100);
    NODE* second = tree.File(photos, "three.jpg", 100);
    // The session root is shared by everything that reads the session, so the test points it at
    // this tree and resets it to null at the end.
    session.itemRoot = tree.Root();
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, EngineEntryPoints{});
    frame.RebuildFolderTree();
    FINDSTATE state;
    FINDCRITERIA jpg;
    jpg.pattern = u"*.JPG";
    // The third argument supplies the criteria for the search. An empty optional, as used further
    // down, counts as a cancelled dialog.
    FindCommand(frame, state, [&] { return jpg; });
    // "*.JPG" still finds "one.jpg" because the case setting is left at its default. The "two.txt"
    // file is passed over on the way to the second hit.
    QVERIFY(state.cursor == first);
    QVERIFY(frame.Action(ID_FIND_NEXT)->isEnabled());
    QVERIFY(frame.folderTree().HasBoldItem());
    ContentsListModel& list = frame.contentsList().listModel();
    QCOMPARE(list.NodeAt(list.RowOf(first)), first);
    QCOMPARE(frame.viewMode(), int{VIEW_DETAILS});
    FindNextCommand(frame, state);
    QVERIFY(state.cursor == second);
    QVERIFY(boxes.shown.empty());
    FindNextCommand(frame, state);
    // A third Find Next finds nothing more. It shows one "Entry not found" message, disables Find
    // Next and removes the bold mark from the folder tree.
    QCOMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Entry not found"));
    QVERIFY(!frame.Action(ID_FIND_NEXT)->isEnabled());
    QVERIFY(!frame.folderTree().HasBoldItem());
    // A new Find starts over; Esc then clears the hit.
    FindCommand(frame, state, [&] { return jpg; });
    QVERIFY(state.cursor == first);
    ClearFindCommand(frame, state);
    QVERIFY(!state.cursorValid);
    QVERIFY(!frame.folderTree().HasBoldItem());
    QVERIFY(!frame.Action(ID_FIND_NEXT)->isEnabled());
    // A cancelled Find changes nothing.
    FindCommand(frame, state, [] { return std::optional<FINDCRITERIA>(); });
    // The list still holds the single hit of the second Find: neither Esc nor the cancelled Find
    // emptied it.
    QCOMPARE(state.foundNodes.size(), size_t{1});
    // The result views are cleared while the tree still exists, because the TreeOwner frees the
    // tree when the method returns.
    frame.ClearResultViews();
    session.itemRoot = nullptr;
  }

  void contentsFilterAndOriginTooltip() {
    TreeOwner tree;
    // The node made with NODE_LIVE is in use. The nodes made without a flag count as deleted in
    // the tooltips checked below.
    NODE* kept = tree.File(tree.Root(), "Holiday.JPG", 10, NODE_LIVE);
    NODE* carved = tree.File(tree.Root(), "00001.jpg", 10);
    carved->carvedOrigin = ORIGIN_CARVED_VOLUME;
    NODE* deleted = tree.File(tree.Root(), "notes.txt", 10);
    CTXtndListView list;
    ContentsListModel& model = list.listModel();
    list.ShowChildren(tree.Root()->child);
    QCOMPARE(model.rowCount(), 3);
    // The filter ignores case, so "jpg" keeps both "Holiday.JPG" and "00001.jpg", in the order
    // they were added.
    QTest::keyClicks(&list.filterEdit(), QStringLiteral("jpg"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.NodeAt(0), kept);
    // The text is appended, so the filter becomes "jpgx", which no name contains.
    QTest::keyClicks(&list.filterEdit(), QStringLiteral("x"));
    QCOMPARE(model.rowCount(), 0);
    list.filterEdit().clear();
    QCOMPARE(model.rowCount(), 3);
    const auto tip = [&](const NODE* node) { return model.data(model.index(model.RowOf(node), 0), Qt::ToolTipRole).toString(); };
    QVERIFY(tip(kept).contains(QStringLiteral("file-system scan: in use")));
    QVERIFY(tip(carved).contains(QStringLiteral("signature search")));
    QVERIFY(tip(deleted).contains(QStringLiteral("deleted")));
  }

  // An image whose map says a deleted file's sector was never read: the
  // file's tooltip counts its bytes that are missing.
  void contentsTooltipCountsTheBytesAnImagingCouldNotRead() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 imageBytes = file.size();
    const qint64 noteAt = file.readAll().indexOf("holiday plans\n");
    // The note must begin on a 512-byte boundary, so that the one unread 512-byte range holds
    // exactly the start of the note's data.
    QVERIFY(noteAt > 0 && noteAt % 512 == 0);
    // The map marks three ranges. The bytes from 0 up to noteAt are marked "+". The 512 bytes at
    // noteAt are marked "-". All the rest of the image is marked "+".
    const QByteArray map = QString::asprintf("0 + 1\n0 %lld +\n%lld 512 -\n%lld %lld +\n", noteAt, noteAt, noteAt + 512,
                                             imageBytes - noteAt - 512).toLatin1();
    QVERIFY(WriteTextFile(image + QStringLiteral(".map"), map));
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    // Every RunOperation call in these tests gets a fresh log entry beforehand.
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    ContentsListModel& list = frame.contentsList().listModel();
    int notes = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
      const NODE* node = list.NodeAt(row);
      const bool note = QString::fromStdU16String(node->name).endsWith(QStringLiteral("OTE.TXT"));
      notes += note ? 1 : 0;
      const QString tip = RowTooltip(list, node);
      // The note's text "holiday plans\n" is 14 bytes, all of them inside the unread range. So the
      // note's row must report 14 missing bytes, and every other row must report none.
      QVERIFY2(tip.contains(QStringLiteral("14 bytes of its data could not be read")) == note, qPrintable(tip));
    }
    QCOMPARE(notes, 1);
    frame.ClearResultViews();
    // ResetEngine drops the opened source, so that later tests start without it.
    ResetEngine();
  }

  // A deleted file's tooltip says whether its clusters are still free, and
  // says it again after another file took them and the views were rebuilt.
  void contentsTooltipJudgesDeletedDataOnARealImage() {
    QTemporaryDir folder;
    const QString image = MakeSmallFatImage(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kFatImageTools);
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    ContentsListModel& list = frame.contentsList().listModel();
    const NODE* note = nullptr;
    for (int row = 0; row < list.rowCount(); ++row) {
      if (QString::fromStdU16String(list.NodeAt(row)->name).endsWith(QStringLiteral("OTE.TXT"))) note = list.NodeAt(row);
    }
    QVERIFY(note != nullptr);
    QVERIFY2(RowTooltip(list, note).contains(QStringLiteral("intact as far as can be told")), qPrintable(RowTooltip(list, note)));
    const auto recoverability = [&] { return list.index(list.RowOf(note), COLUMN_RECOVERABILITY).data().toString(); };
    QCOMPARE(recoverability(), QStringLiteral("Intact"));

    QVERIFY(FillFatImage(folder, image));
    // The note's clusters are now overwritten, but the tooltip still says intact until the views
    // are rebuilt.
    QVERIFY(RowTooltip(list, note).contains(QStringLiteral("intact")));  // judged once per shown folder
    frame.RebuildFolderTree();
    QVERIFY2(RowTooltip(list, note).contains(QStringLiteral("overwritten (partly or wholly)")), qPrintable(RowTooltip(list, note)));
    QCOMPARE(recoverability(), QStringLiteral("Overwritten"));
    // While an operation runs the source is not read for a tooltip.
    list.SetSourceReadable([] { return false; });
    frame.RebuildFolderTree();
    QVERIFY(RowTooltip(list, note).contains(QStringLiteral("may have been overwritten since")));
    QCOMPARE(recoverability(), QStringLiteral("Not judged"));
    frame.ClearResultViews();
    ResetEngine();
  }

  // On exFAT, where a deleted file's data may be read three ways, its
  // tooltip says which one applies.
  void contentsTooltipSaysHowAnExfatFileIsRead() {
    ExfatBuiltVolume volume;
    VERIFY_FIXTURE(volume.Made(), QStringList{QStringLiteral("mkfs.exfat")});
    ExfatSetPlan chained = ExfatBuiltVolume::DeletedFile(u"chained.jpg", volume.FreeCluster(0), 5000);
    // Setting noFatChain to false makes the entry claim a FAT chain, which the tooltip then
    // reports as gone or taken. The plan for "video.mp4" keeps its default and is read as one run
    // of clusters.
    chained.noFatChain = false;
    volume.AddToRoot(ExfatBuiltVolume::DeletedFile(u"video.mp4", volume.FreeCluster(4), 5000));
    volume.AddToRoot(chained);
    QTemporaryDir folder;
    const std::string image = folder.filePath(QStringLiteral("card.img")).toStdString();
    WriteWholeFile(image, volume.Image());
    ScriptedMessageBoxes boxes;
    FrameHooks hooks;
    InstallCommandHooks(hooks);
    CMainFrame frame(hooks, RealEngineEntryPoints());
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, Utf8ToUtf16(image)), 1);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_FAST_FILE_SEARCH), 0);
    ContentsListModel& list = frame.contentsList().listModel();
    // The tooltips are keyed by file name. If a name is missing, operator[] yields an empty
    // string, so the contains checks below fail instead of crashing.
    std::map<QString, QString> tips;
    for (int row = 0; row < list.rowCount(); ++row) {
      tips[QString::fromStdU16String(list.NodeAt(row)->name)] = RowTooltip(list, list.NodeAt(row));
    }
    const QString video = tips[QStringLiteral("video.mp4")];
    QVERIFY2(video.contains(QStringLiteral("intact as far as can be told; "
                                           "read as the one run of clusters its entry names")),
             qPrintable(video));
    QVERIFY2(tips[QStringLiteral("chained.jpg")].contains(QStringLiteral("its FAT chain being gone or taken")),
             qPrintable(tips[QStringLiteral("chained.jpg")]));
    frame.ClearResultViews();
    ResetEngine();
  }
};

REGISTER_UI_TEST(FindTest);
#include "find_test.moc"
