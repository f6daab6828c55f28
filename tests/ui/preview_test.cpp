// The preview pane and the Recoverability column on real volumes: a FAT32
// image made by mkfs.vfat and mtools and an NTFS image written through
// ntfs-3g, scanned by the real engine through the frame. Deleted pictures
// show exactly what their original decodes to, text shows as text, other
// bytes as a dump, and an overwritten file says so.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "engine/carving/signature_catalogue.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/support/mounts.h"
#include "tests/support/tools.h"
#include "tests/ui/support/fat_fixture.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/commands/command_hooks.h"
#include "ui/mainframe/commands.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/preview/preview_pane.h"
#include "ui/mainframe/settings.h"

namespace {

const QByteArray kNotes = QStringLiteral("Holiday plans\nCaf\u00e9 at nine, then the museum.\n").toUtf8();

// Makes a picture with ImageMagick.
bool MakePicture(const QString& path, const QString& size) {
  return RunFixtureTool({QStringLiteral("convert"), QStringLiteral("-size"), size, QStringLiteral("gradient:#2050c0-#f0a030"),
                         QStringLiteral("-quality"), QStringLiteral("90"), path});
}

// The tools MakePreviewVolume runs.
const QStringList kPreviewTools = kFatImageTools + QStringList{QStringLiteral("convert")};

QByteArray BinaryBytes() {
  QByteArray bytes;
  for (int i = 0; i < 6000; ++i) bytes.append(static_cast<char>((i * 37 + 11) & 0xFF));
  return bytes;
}

// A 40 MiB FAT32 volume holding, deleted: a photo, a text file and a binary
// file whose data is intact, and OLD.TXT whose clusters another file took.
// Returns the image's path, or empty when a tool failed.
QString MakePreviewVolume(const QTemporaryDir& folder) {
  const QString image = folder.filePath(QStringLiteral("preview.img"));
  {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(40 * 1024 * 1024)) return {};
  }
  const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
  const QString notes = folder.filePath(QStringLiteral("notes.txt"));
  const QString data = folder.filePath(QStringLiteral("data.bin"));
  const QString old = folder.filePath(QStringLiteral("old.txt"));
  if (!RunFixtureTool({"mkfs.vfat", "-F", "32", "-n", "PREVIEW", image}) || !MakePicture(photo, QStringLiteral("640x400")) ||
      !WriteTextFile(notes, kNotes) || !WriteTextFile(data, BinaryBytes()) ||
      !WriteTextFile(old, QByteArray(9000, 'o'))) {
    return {};
  }
  const QList<QStringList> before = {{"mcopy", "-i", image, photo, "::/PHOTO.JPG"},
                                     {"mcopy", "-i", image, notes, "::/NOTES.TXT"},
                                     {"mcopy", "-i", image, data, "::/DATA.BIN"},
                                     {"mcopy", "-i", image, old, "::/OLD.TXT"},
                                     {"mmd", "-i", image, "::/FILL"},
                                     {"mdel", "-i", image, "::/OLD.TXT"}};
  for (const QStringList& command : before) {
    if (!RunFixtureTool(command)) return {};
  }
  // The filler's own entry goes into FILL, so the deleted entry of OLD.TXT
  // stays in the root while its clusters are taken.
  if (!FillFatImage(folder, image, QStringLiteral("::/FILL/FILLER.BIN"))) return {};
  if (!RunFixtureTool({"mdel", "-i", image, "::/PHOTO.JPG", "::/NOTES.TXT", "::/DATA.BIN"})) return {};
  return image;
}

// The row of the contents list whose name ends with suffix (a deleted FAT
// short name has lost its first letter); -1 if none.
int RowEndingWith(ContentsListModel& model, const QString& suffix) {
  for (int row = 0; row < model.rowCount(); ++row) {
    if (QString::fromStdU16String(model.NodeAt(row)->name).endsWith(suffix, Qt::CaseInsensitive)) return row;
  }
  return -1;
}

// Makes row the contents list's current row and waits for its preview.
bool PreviewRow(CMainFrame& frame, int row) {
  QAbstractItemView& list = frame.contentsList().listCtrl();
  list.selectionModel()->setCurrentIndex(list.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
  return QTest::qWaitFor([&] { return !frame.previewPane().Loading(); }, 20000);
}

QImage Decoded(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

// Scans the open source with the real engine, as Deleted File Recovery does.
bool ScanDeleted(CMainFrame& frame) {
  frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
  frame.runner().currentLogEntry->processName = QStringLiteral("Selected preview");
  return frame.RunOperation(OP_FAST_FILE_SEARCH) == 0 && session.itemRoot != nullptr;
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { AppSettings().remove(QStringLiteral("View/PreviewPane")); }

  void deletedFilesShowWhatTheyHoldAndWhetherTheyAreIntact() {
    QTemporaryDir folder;
    const QString image = MakePreviewVolume(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kPreviewTools);
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    frame.resize(1024, 768);
    frame.show();
    QVERIFY(frame.previewPane().isVisibleTo(&frame));
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    QVERIFY(ScanDeleted(frame));
    ContentsListModel& model = frame.contentsList().listModel();
    CPreviewPane& pane = frame.previewPane();

    const int photo = RowEndingWith(model, QStringLiteral("HOTO.JPG"));
    QVERIFY(photo >= 0);
    QVERIFY(PreviewRow(frame, photo));
    QCOMPARE(pane.shownKind(), PreviewKind::Picture);
    QCOMPARE(pane.picture().convertToFormat(QImage::Format_ARGB32), Decoded(folder.filePath(QStringLiteral("photo.jpg"))));
    QVERIFY2(pane.stateText().startsWith(QStringLiteral("Recoverability: Intact")), qPrintable(pane.stateText()));
    QVERIFY(pane.noteText().contains(QStringLiteral("640 \u00D7 400")));

    QVERIFY(PreviewRow(frame, RowEndingWith(model, QStringLiteral("OTES.TXT"))));
    QCOMPARE(pane.shownKind(), PreviewKind::Text);
    QCOMPARE(pane.shownText(), QString::fromUtf8(kNotes));
    QVERIFY2(pane.noteText().contains(QStringLiteral("UTF-8")), qPrintable(pane.noteText()));

    QVERIFY(PreviewRow(frame, RowEndingWith(model, QStringLiteral("ATA.BIN"))));
    QCOMPARE(pane.shownKind(), PreviewKind::Hex);
    QVERIFY2(pane.shownText().startsWith(QStringLiteral("00000000  0b 30 55 7a")), qPrintable(pane.shownText().left(80)));
    // the first 4 KiB of 6000 bytes, in whole lines at the default width
    QCOMPARE(pane.shownText().count(QLatin1Char('\n')), 4096 / pane.hexBytesPerLine());
    auto* text = pane.findChild<QPlainTextEdit*>();
    QVERIFY(text != nullptr);
    QTRY_COMPARE(text->horizontalScrollBar()->maximum(), 0);
    QVERIFY(pane.noteText().contains(QStringLiteral("the first 4 KiB")));
    // A wider pane takes sixteen bytes a line.
    frame.splitter().setSizes({150, 250, 700});
    QTRY_COMPARE(pane.hexBytesPerLine(), 16);
    QCOMPARE(pane.shownText().count(QLatin1Char('\n')), 4096 / 16);
    QTRY_COMPARE(text->horizontalScrollBar()->maximum(), 0);
    frame.splitter().setSizes({200, 420, 380});

    // The file whose clusters another file took says so, and shows what the
    // save would write: the other file's bytes.
    const int old = RowEndingWith(model, QStringLiteral("LD.TXT"));
    QVERIFY(old >= 0);
    QVERIFY(PreviewRow(frame, old));
    QVERIFY2(pane.stateText().startsWith(QStringLiteral("Recoverability: Overwritten")), qPrintable(pane.stateText()));
    QCOMPARE(model.index(old, COLUMN_RECOVERABILITY).data().toString(), QStringLiteral("Overwritten"));
    QCOMPARE(model.index(photo, COLUMN_RECOVERABILITY).data().toString(), QStringLiteral("Intact"));

    // The column sorts intact files before overwritten ones (folders last),
    // and the other way round on a second click.
    CTXtndListView& list = frame.contentsList();
    const auto ranks = [&] {
      const QStringList order = {QStringLiteral("Intact"), QStringLiteral("Overwritten"), QStringLiteral("Not judged"), QString()};
      QList<int> shown;
      for (int row = 0; row < model.rowCount(); ++row) shown << order.indexOf(model.index(row, COLUMN_RECOVERABILITY).data().toString());
      return shown;
    };
    list.SortByColumn(COLUMN_RECOVERABILITY);
    QList<int> ascending = ranks();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    QVERIFY(ascending.contains(0) && ascending.contains(1));
    list.SortByColumn(COLUMN_RECOVERABILITY);
    const QList<int> descending = ranks();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));

    // A selection that moves on before the read ends shows the last item only.
    QAbstractItemView& rows = list.listCtrl();
    rows.selectionModel()->setCurrentIndex(model.index(RowEndingWith(model, QStringLiteral("HOTO.JPG")), 0),
                                           QItemSelectionModel::ClearAndSelect);
    QVERIFY(PreviewRow(frame, RowEndingWith(model, QStringLiteral("OTES.TXT"))));
    // The reader is idle now, so the photo's result, if it was sent at all,
    // is already queued: deliver what is queued, and the text must stay.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!pane.Loading());
    QCOMPARE(pane.shownKind(), PreviewKind::Text);
    QVERIFY(boxes.shown.empty());  // quiet
    QDir().mkpath(ScreenshotFolder());
    QVERIFY(frame.grab().save(QDir(ScreenshotFolder()).filePath(QStringLiteral("preview-text.png"))));
    QVERIFY(PreviewRow(frame, photo));
    QVERIFY(frame.grab().save(QDir(ScreenshotFolder()).filePath(QStringLiteral("preview-picture.png"))));
    frame.ClearResultViews();
    QCOMPARE(pane.shownKind(), PreviewKind::None);
    ResetEngine();
  }

  // Format Recovery: the photo found again by its signature in free space
  // shows the same picture.
  void aCarvedPictureShowsTheSamePicture() {
    QTemporaryDir folder;
    const QString image = MakePreviewVolume(folder);
    VERIFY_FIXTURE(!image.isEmpty(), kPreviewTools);
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    frame.show();
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    QCOMPARE(OpenSignatureCatalogue(), 1);
    QVERIFY(LoadSignatureCatalogue() != 0);
    session.catalogue.reset();
    for (FILESIGNATURE& record : session.signatureList) record.selected = std::string(record.extension) == "jpg" ? 1 : 0;
    std::uint32_t count = 0;
    session.signatureList = BuildSelectedSignatures(session.signatureList, "2", "MB", count);
    QVERIFY(count > 0);
    frame.runner().currentLogEntry = std::make_unique<LOGENTRY>();
    QCOMPARE(frame.RunOperation(OP_LOST_FILE_SEARCH), 0);
    NODE* carved = nullptr;
    std::vector<NODE*> pending{session.itemRoot};
    while (!pending.empty() && carved == nullptr) {
      NODE* node = pending.back();
      pending.pop_back();
      if (node->carvedOrigin != ORIGIN_FILE_SYSTEM && !node->IsFolder()) carved = node;
      for (NODE* child = node->child; child != nullptr; child = child->next) pending.push_back(child);
    }
    QVERIFY(carved != nullptr);
    frame.folderTree().SelectNode(carved->parent);
    frame.contentsList().ShowChildren(carved->parent->child);
    QVERIFY(PreviewRow(frame, frame.contentsList().listModel().RowOf(carved)));
    QCOMPARE(frame.previewPane().shownKind(), PreviewKind::Picture);
    QCOMPARE(frame.previewPane().picture().convertToFormat(QImage::Format_ARGB32),
             Decoded(folder.filePath(QStringLiteral("photo.jpg"))));
    QVERIFY(frame.previewPane().stateText().startsWith(QStringLiteral("Recoverability: Not judged")));
    frame.ClearResultViews();
    ResetEngine();
  }

  // NTFS through ntfs-3g: a deleted photo shows the picture it held.
  void aDeletedNtfsPictureShowsThePicture() {
    if (const std::optional<std::string> why = MountsUnavailable()) UI_SKIP(why->c_str());
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    VERIFY_FIXTURE(MakePicture(photo, QStringLiteral("300x200")), QStringList{QStringLiteral("convert")});
    const QString image = folder.filePath(QStringLiteral("ntfs.img"));
    MakeSparseFile(image.toStdString(), 16 << 20);
    QVERIFY(MakeNtfs(image.toStdString()));
    {
      const std::filesystem::path mountPoint = (folder.path() + QStringLiteral("/mnt")).toStdString();
      Mount mount(Mount::Kind::Ntfs3g, image.toStdString(), mountPoint);
      QVERIFY(mount.mounted());
      QVERIFY(QFile::copy(photo, QString::fromStdString((mountPoint / "Photo.jpg").string())));
      QVERIFY(QFile::copy(photo, QString::fromStdString((mountPoint / "Keep.jpg").string())));
      QVERIFY(QFile::remove(QString::fromStdString((mountPoint / "Photo.jpg").string())));
    }
    ScriptedMessageBoxes boxes;
    CMainFrame frame(FrameHooks{}, RealEngineEntryPoints());
    frame.show();
    QCOMPARE(OpenSource(0, SOURCE_IMAGE_FILE, image.toStdU16String()), 1);
    QVERIFY(ScanDeleted(frame));
    ContentsListModel& model = frame.contentsList().listModel();
    const int row = RowEndingWith(model, QStringLiteral("Photo.jpg"));
    QVERIFY(row >= 0);
    QVERIFY(PreviewRow(frame, row));
    QCOMPARE(frame.previewPane().shownKind(), PreviewKind::Picture);
    QCOMPARE(frame.previewPane().picture().convertToFormat(QImage::Format_ARGB32), Decoded(photo));
    frame.ClearResultViews();
    ResetEngine();
  }

  // The pane is shown or hidden from View, and the choice is kept.
  void theViewCommandTogglesThePaneAndItIsRemembered() {
    ScriptedMessageBoxes boxes;
    {
      CMainFrame frame(FrameHooks{}, EngineEntryPoints{});
      frame.show();
      QVERIFY(frame.Action(ID_PREVIEW_PANE)->isChecked());
      frame.Action(ID_PREVIEW_PANE)->trigger();
      QVERIFY(!frame.previewPane().isVisibleTo(&frame));
      QVERIFY(!frame.Action(ID_PREVIEW_PANE)->isChecked());
    }
    CMainFrame again(FrameHooks{}, EngineEntryPoints{});
    again.show();
    QVERIFY(!again.previewPane().isVisibleTo(&again));
    QVERIFY(!again.Action(ID_PREVIEW_PANE)->isChecked());
    again.Action(ID_PREVIEW_PANE)->trigger();
    QVERIFY(again.previewPane().isVisibleTo(&again));
  }

  // Text in the encodings people meet, binary bytes, and a cut-off text.
  void textIsToldFromBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");  // empty: not text
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("plain words\n") << "UTF-8" << "plain words\n";
    QTest::newRow("utf-8 cut in a character") << QByteArray("caf\xc3\xa9 \xc3") << "UTF-8" << QStringLiteral("caf\u00e9 ");
    QTest::newRow("utf-16 with a mark") << QByteArray("\xff\xfeh\0i\0", 6) << "UTF-16LE" << "hi";
    QTest::newRow("utf-16 without a mark") << QByteArray("n\0o\0t\0e\0s\0", 10) << "UTF-16LE" << "notes";
    QTest::newRow("latin-1") << QByteArray("na\xefve caf\xe9\n") << "ISO-8859-1" << QStringLiteral("na\u00efve caf\u00e9\n");
    QTest::newRow("binary with zeros") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0", 12) << "" << "";
    QTest::newRow("control bytes") << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08 text") << "" << "";
  }

  void textIsToldFromBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QString decoded, guessed;
    QCOMPARE(DecodeText(bytes, decoded, guessed), !encoding.isEmpty());
    if (encoding.isEmpty()) {
      QCOMPARE(ContentOf(bytes).kind, PreviewKind::Hex);
      return;
    }
    QCOMPARE(guessed, encoding);
    QCOMPARE(decoded, text);
  }

  void hexDumpLinesShowOffsetsBytesAndCharacters() {
    QCOMPARE(HexDump(QByteArray("AB\0\x7f" "0123456789abcdefZ", 21)),
             QStringLiteral("00000000  41 42 00 7f 30 31 32 33  34 35 36 37 38 39 61 62  |AB..0123456789ab|\n"
                            "00000010  63 64 65 66 5a                                    |cdefZ|\n"));
  }
};

REGISTER_UI_TEST(PreviewTest);
#include "preview_test.moc"
