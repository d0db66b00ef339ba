/*
 * These tests run FileManager's attachment calls against real folders and check both the returned
 * value and what is then on disk. An item first becomes one folder name, that name is joined to
 * the active root, and listing, saving and removing work in the resulting folder. The setting for
 * the root and the XDG locations are shared state, which the fixture resets or owns for each test.
 * The move tests carry whole folders between the local and the cloud root, also across file
 * systems. The last tests take their items from a calendar store instead of building them by hand.
 */
#include "model/attachmentstore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "model/plistmanager.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/environment.h"

using foundation::UserDefaults;

namespace {

// Creates missing parent folders and replaces the contents of an existing file. The data is
// flushed when `file` goes out of scope, so it is on disk for the caller's next step. A failed
// ASSERT here leaves only this helper: the calling test is marked failed but goes on.
void writeFile(const QString& path, const QByteArray& contents) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(contents);
}

// The marker keeps a file that cannot be opened apart from one that is empty, so a comparison
// shows which of the two happened.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and System entries are included so that leftovers, FIFOs and broken links also show up in
// the comparisons. A folder that does not exist gives an empty list, so where that difference
// matters a test must check existence itself.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// The `false` makes this an item that is not from Exchange, so its folder is named by `uid` alone;
// title and creation time play no part.
AttachmentItem caldav(const QString& uid) {
  return AttachmentItem{uid, QStringLiteral("Lunch"), 1.0e9, false, {}};
}

// GoogleTest builds a new fixture object for each test, so `xdg_` exists before SetUp runs and
// outlives TearDown.
class AttachmentStoreTest : public ::testing::Test {
 protected:
  // The defaults are reached through a shared object that outlives a single test. Resetting them
  // before and after keeps a sync setting from leaking into the next test in the same process.
  void SetUp() override { UserDefaults::resetForTesting(); }
  void TearDown() override { UserDefaults::resetForTesting(); }

  void setSync(bool on) { PlistManager::shared().defaults().set(on, QStringLiteral("iCloudSync")); }
  QString documents() const { return xdg_.home() + "/Documents"; }
  // This is only the path. FileManager offers the cloud root only while the documents folder
  // exists, so tests that need it create that folder first.
  QString cloudRoot() const { return documents() + "/Quenby"; }
  QString localRoot() const { return xdg_.dataHome() + "/quenby/attachments"; }
  // A source file outside every root, as the editor's open panel would hand it.
  QString outside(const QString& name, const QByteArray& contents) {
    // The same name gives the same path, and a second call overwrites the file. Tests that need
    // two sources of one name therefore build paths in other folders themselves.
    const QString path = xdg_.home() + "/Downloads/" + name;
    writeFile(path, contents);
    return path;
  }

  testsupport::ScopedXdg xdg_;
};

// Two conditions decide the root: the setting must be on, and a cloud root must be available,
// either passed in or found through the documents folder. Otherwise the local root is used.
TEST_F(AttachmentStoreTest, theActiveRootFollowsTheSettingAndTheDocumentsFolder) {
  const struct {
    const char* name;
    bool documentsExist, sync;
    std::optional<QString> passed;
    const char* expected;  // "cloud", "local" or the passed root
  } cases[] = {
      {"synced", true, true, std::nullopt, "cloud"},
      {"sync off", true, false, std::nullopt, "local"},
      {"no documents folder", false, true, std::nullopt, "local"},
      {"sync off ignores a passed root", true, false, QStringLiteral("/elsewhere"), "local"},
      {"a passed root is used", false, true, QStringLiteral("/elsewhere"), "/elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the folder, since an earlier case may have created it; otherwise
    // "no documents folder" would run with one present.
    QDir(documents()).removeRecursively();
    if (c.documentsExist) QDir().mkpath(documents());
    setSync(c.sync);
    const QString root = QString::fromLatin1(c.expected) == "cloud"   ? cloudRoot()
                         : QString::fromLatin1(c.expected) == "local" ? localRoot()
                                                                      : QString::fromLatin1(c.expected);
    EXPECT_EQ(FileManager::attachmentFolderURL(caldav("8A1F-C0"), c.passed), root + "/8A1F-C0");
    // The cloud location depends on the folder alone. With sync off and the folder present it
    // still has a value, although attachments go to the local root.
    EXPECT_EQ(FileManager::iCloudDocumentsURL().has_value(), c.documentsExist);
  }
  // Without an item there is no folder name, hence no path, rather than the bare root.
  EXPECT_EQ(FileManager::attachmentFolderURL(std::nullopt), std::nullopt);
}

// An Exchange item ignores its `uid`: without a title it has no folder name even when the
// identifier is set. A missing creation time only drops the suffix. The fraction is cut, not
// rounded: 1700000000.6 gives 1700000000, where rounding would give 1700000001.
TEST_F(AttachmentStoreTest, aFolderIsNamedByTheExternalIdentifierOrForExchangeByTitleAndCreation) {
  const struct {
    AttachmentItem item;
    std::optional<QString> name;
  } cases[] = {
      {{"8A1F-C0", "Lunch", 1.0e9, false, {}}, QStringLiteral("8A1F-C0")},
      {{"", "Lunch", 1.0e9, false, {}}, std::nullopt},
      {{"uid", "Budget", 1700000000.6, true, {}}, QStringLiteral("Budget-1700000000")},
      {{"uid", "Budget", std::nullopt, true, {}}, QStringLiteral("Budget")},
      {{"uid", "", 1700000000.6, true, {}}, std::nullopt},
      {{"uid", "", std::nullopt, true, {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileManager::attachmentFolderName(c.item), c.name) << c.item.title.toStdString();
  }
}

TEST_F(AttachmentStoreTest, hostileNamesStayOneFolderDirectlyUnderTheRootAndMapBack) {
  // 300 ASCII characters are 300 bytes, more than the 255 that a file name may have on common
  // Linux file systems.
  const QString longName = QString(300, QLatin1Char('x'));
  // The limit counts bytes, not characters: 200 two-byte characters, 4 ASCII ones and 100
  // three-byte ones make 304 characters but 704 bytes in UTF-8. The slashes in the middle must not
  // survive the shortening either.
  const QString longWide = QString(200, QChar(0x00E9)) + "/../" + QString(100, QChar(0x4E2D));
  // "%" and "%25" are both here because an encoder that left the percent sign alone would let a
  // plain name equal the encoded form of another.
  const QStringList names = {"../x",     ".",       "..",      "a/b",
                             "/",        "..%2F..", ".hidden", "tab\there\nnew\x01line\x7f",
                             "%",        "%25",     "%~x",     "caf\u00e9 \u4e2d",
                             "a\u0085b", longName,  longWide,  "8A1F-C0"};
  setSync(false);
  QSet<QString> folders;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString encoded = FileManager::encodeFolderName(name);
    EXPECT_FALSE(encoded.contains('/'));
    // A leading dot would hide the folder from attachmentFolderNames, and would also let "." and
    // ".." through as names.
    EXPECT_FALSE(encoded.startsWith('.'));
    EXPECT_LE(encoded.toUtf8().size(), 255);
    // The category covers more than the ASCII controls: U+0085 in the list is a control character
    // too.
    EXPECT_FALSE(std::any_of(encoded.begin(), encoded.end(),
                             [](QChar c) { return c.category() == QChar::Other_Control; }));
    folders.insert(encoded);

    // The same name now goes through a real save as the item's identifier, so the path that is
    // actually used is tested and not just the encoder.
    const AttachmentItem item = caldav(name);
    ASSERT_TRUE(FileManager::copyAttachments({outside("note.txt", "n")}, item));
    const QString folder = *FileManager::attachmentFolderURL(item);
    EXPECT_EQ(QFileInfo(folder).absolutePath(), localRoot());
    EXPECT_EQ(readFile(folder + "/note.txt"), "n");
    // Shortening loses part of the name, so decoding has to report that it cannot restore it
    // instead of returning a wrong name.
    const bool shortened = name == longName || name == longWide;
    EXPECT_EQ(FileManager::decodeFolderName(encoded),
              shortened ? std::nullopt : std::optional<QString>(name));
  }
  // The set drops duplicates, so equal sizes prove that each name got its own folder. The count on
  // disk below confirms the same for the folders really made.
  EXPECT_EQ(folders.size(), names.size()) << "two names share a folder";
  EXPECT_EQ(entries(localRoot()).size(), names.size());
  EXPECT_EQ(FileManager::encodeFolderName("8A1F-C0"), "8A1F-C0");
  EXPECT_EQ(FileManager::encodeFolderName("Budget-1700000000"), "Budget-1700000000");

  QStringList expected;
  for (const QString& name : names) {
    if (name != longName && name != longWide) expected.append(name);
  }
  // Shortened names are counted in the listing, but the form in which they appear is left open;
  // only the names that can be decoded are compared.
  QStringList listed = FileManager::attachmentFolderNames();
  EXPECT_EQ(listed.size(), names.size());
  for (const QString& name : expected) EXPECT_TRUE(listed.contains(name)) << name.toStdString();
}

TEST_F(AttachmentStoreTest, theListingGivesTheStoresFilesThenTheFolderFilesWithHiddenOnesAndNoSubfolders) {
  setSync(false);
  AttachmentItem item = caldav("8A1F-C0");
  const QString folder = localRoot() + "/8A1F-C0";
  // The store names a file that does not exist yet and an empty path. Neither may appear in the
  // listing or turn it into a failure.
  item.storeAttachments = {folder + "/b.txt", ""};
  EXPECT_EQ(FileManager::attachments(std::nullopt), QStringList());
  EXPECT_EQ(FileManager::attachments(item), QStringList()) << "no folder yet";

  writeFile(folder + "/b.txt", "b");
  writeFile(folder + "/.hidden", "h");
  writeFile(folder + "/a.txt", "a");
  writeFile(folder + "/sub/inner.txt", "i");
  // b.txt leads because the store names it, and is not repeated when the folder is read. The rest
  // follow by name, where ".hidden" sorts before "a.txt"; `sub` and its contents are absent.
  EXPECT_EQ(FileManager::attachments(item),
            (QStringList{folder + "/b.txt", folder + "/.hidden", folder + "/a.txt"}))
      << "the store's file first, once";
}

// Someone else's calendar file names the files: only regular files directly in the item's own
// folder are attachments, however the path reaches them.
TEST_F(AttachmentStoreTest, onlyFilesInTheItemsOwnFolderAreListed) {
  setSync(false);
  const QString folder = localRoot() + "/8A1F-C0";
  const QString secret = outside("id_rsa", "secret");
  writeFile(folder + "/plan.txt", "p");
  writeFile(localRoot() + "/other-item/theirs.txt", "t");
  ASSERT_TRUE(QFile::link(secret, folder + "/link-out"));
  // The target is relative to the link's own folder, so this link leads to plan.txt beside it. It
  // is still not listed: a link is no attachment even when its target would be.
  ASSERT_TRUE(QFile::link("plan.txt", folder + "/link-in"));
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "/zero"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);

  const struct {
    const char* name;
    QString path;
  } hostile[] = {
      {"an absolute path", "/etc/passwd"},
      {"the process environment", "/proc/self/environ"},
      {"a device", "/dev/zero"},
      {"a file of the user's", secret},
      {"steps out of the folder", folder + "/../../../../Downloads/id_rsa"},
      {"steps into another item's folder", folder + "/../other-item/theirs.txt"},
      {"a link out of the folder", folder + "/link-out"},
      {"a link to a device", folder + "/zero"},
      {"a FIFO", folder + "/fifo"},
      {"the folder itself", folder},
      {"a relative path", "plan.txt"},
  };
  // A refused path is dropped without failing the listing. plan.txt appears in each case because
  // it is found by reading the folder, not because of the store's path.
  for (const auto& c : hostile) {
    SCOPED_TRACE(c.name);
    AttachmentItem item = caldav("8A1F-C0");
    item.storeAttachments = {c.path};
    EXPECT_EQ(FileManager::attachments(item), QStringList{folder + "/plan.txt"});
  }
  AttachmentItem item = caldav("8A1F-C0");
  // The path is resolved before it is compared, so it counts as plan.txt, is returned in its plain
  // form and is not listed a second time.
  item.storeAttachments = {folder + "/../8A1F-C0/plan.txt"};
  EXPECT_EQ(FileManager::attachments(item), QStringList{folder + "/plan.txt"})
      << "a step back in is the file";

  // A link in the folder's place leads elsewhere: nothing is listed, and a save empties nothing.
  QDir(folder).removeRecursively();
  // The item's folder path is now a link to the folder holding `secret`. A save removes files that
  // are not in its list, so following the link would delete the user's own files there.
  ASSERT_TRUE(QFile::link(QFileInfo(secret).absolutePath(), folder));
  EXPECT_FALSE(FileManager::attachments(item).has_value());
  EXPECT_FALSE(FileManager::copyAttachments({outside("new.txt", "n")}, item).has_value());
  EXPECT_EQ(readFile(secret), "secret");
}

// /dev/zero has no end and opening a FIFO for reading waits for a writer. Code that tried to read
// either would hang here, so the type must be checked before the source is opened in the ordinary
// way.
TEST_F(AttachmentStoreTest, aSaveRefusesDevicesAndFifosInsteadOfReadingThem) {
  setSync(false);
  const QString fifo = xdg_.home() + "/Downloads/fifo";
  QDir().mkpath(QFileInfo(fifo).absolutePath());
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& source : {QStringLiteral("/dev/zero"), fifo}) {
    SCOPED_TRACE(source.toStdString());
    const auto saved = FileManager::copyAttachments({source}, caldav("8A1F-C0"));
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().description.contains(source));
  }
}

TEST_F(AttachmentStoreTest, aFolderThatCannotBeListedIsAFailureAndASaveRemovesNothing) {
  setSync(false);
  const AttachmentItem item = caldav("8A1F-C0");
  // A plain file blocks the folder's path. A folder that is merely absent lists as empty, whereas
  // this must be an error, or a page would show no attachments and a later save would act on that.
  writeFile(localRoot() + "/8A1F-C0", "a file where the folder should be");

  EXPECT_FALSE(FileManager::attachments(item).has_value());
  const auto saved = FileManager::copyAttachments({outside("a.txt", "a")}, item);
  ASSERT_FALSE(saved.has_value());
  EXPECT_FALSE(saved.error().description.isEmpty());
  EXPECT_EQ(readFile(localRoot() + "/8A1F-C0"), "a file where the folder should be");
}

TEST_F(AttachmentStoreTest, aSaveMakesTheFolderHoldExactlyTheListedFiles) {
  setSync(false);
  const AttachmentItem item = caldav("8A1F-C0");
  const QString folder = localRoot() + "/8A1F-C0";
  writeFile(folder + "/kept.txt", "kept");
  writeFile(folder + "/dropped.txt", "dropped");
  writeFile(folder + "/.hidden", "h");
  writeFile(folder + "/sub/inner.txt", "i");
  writeFile(folder + "/changed.txt", "old");

  // The list mixes a file already in place, a new one, one that replaces an unlisted file of the
  // same name, and a second new.txt from another folder.
  const QStringList list = {folder + "/kept.txt", outside("new.txt", "new"), outside("changed.txt", "newer"),
                            xdg_.home() + "/Other/new.txt"};
  writeFile(list[3], "second of the same name");
  ASSERT_TRUE(FileManager::copyAttachments(list, item));

  // dropped.txt and .hidden are gone because they were not listed, while the subfolder stays.
  // changed.txt gets no number: the old one was not in the list, so its name was free to take.
  EXPECT_EQ(entries(folder), (QStringList{"changed.txt", "kept.txt", "new 2.txt", "new.txt", "sub"}));
  EXPECT_EQ(readFile(folder + "/kept.txt"), "kept");
  EXPECT_EQ(readFile(folder + "/new.txt"), "new") << "the first of several files of one name keeps it";
  EXPECT_EQ(readFile(folder + "/new 2.txt"), "second of the same name") << "and the second is kept too";
  EXPECT_EQ(readFile(folder + "/changed.txt"), "newer")
      << "a listed file with other contents replaces the old";
  EXPECT_EQ(readFile(folder + "/sub/inner.txt"), "i");
}

TEST_F(AttachmentStoreTest, filesOfOneNameFromSeveralFoldersAreAllKeptAndASecondSaveChangesNothing) {
  setSync(false);
  const AttachmentItem item = caldav("8A1F-C0");
  const QString folder = localRoot() + "/8A1F-C0";
  const QString again = xdg_.home() + "/Again/report.pdf";
  writeFile(again, "same as the first");
  // Four sources share one name, but the last has the same contents as the first, so only three
  // files result.
  const QStringList list = {outside("report.pdf", "same as the first"), xdg_.home() + "/Other/report.pdf",
                            xdg_.home() + "/Third/report.pdf", again};
  writeFile(list[1], "second");
  writeFile(list[2], "third");
  ASSERT_TRUE(FileManager::copyAttachments(list, item));
  EXPECT_EQ(entries(folder), (QStringList{"report 2.pdf", "report 3.pdf", "report.pdf"}))
      << "a file whose contents are already listed under the name is not copied twice";
  EXPECT_EQ(readFile(folder + "/report 2.pdf"), "second");
  EXPECT_EQ(readFile(folder + "/report 3.pdf"), "third");

  // The page reopens with the folder's files, and one more of the name.
  const auto listedNow = FileManager::attachments(item);
  ASSERT_TRUE(listedNow);
  // The listing becomes the next save's list, with files that are both source and target. They
  // must keep their names: "report 2.pdf" and "report 3.pdf" stay as they are, and the added file
  // takes the next free number, 4.
  QStringList next = *listedNow;
  next.append(xdg_.home() + "/Fourth/report.pdf");
  writeFile(next.last(), "fourth");
  ASSERT_TRUE(FileManager::copyAttachments(next, item));
  EXPECT_EQ(entries(folder), (QStringList{"report 2.pdf", "report 3.pdf", "report 4.pdf", "report.pdf"}));
  EXPECT_EQ(readFile(folder + "/report.pdf"), "same as the first");
  EXPECT_EQ(readFile(folder + "/report 4.pdf"), "fourth");
}

TEST_F(AttachmentStoreTest, aCopiedAttachmentIsNeverExecutable) {
  setSync(false);
  const QString source = outside("slides.pdf", "%PDF");
  // Read permission for others is set as well, to show that the copy keeps the ordinary bits and
  // loses only the executable ones.
  QFile::setPermissions(
      source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  ASSERT_TRUE(FileManager::copyAttachments({source}, caldav("8A1F-C0")));
  // Qt reports the User bits for whoever runs the test, in addition to the Owner bits, so they are
  // masked out before the comparison.
  EXPECT_EQ(QFile::permissions(localRoot() + "/8A1F-C0/slides.pdf") & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

TEST_F(AttachmentStoreTest, aCopyThatFailsPartWayRemovesNothing) {
  setSync(false);
  const AttachmentItem item = caldav("8A1F-C0");
  const QString folder = localRoot() + "/8A1F-C0";
  writeFile(folder + "/unlisted.txt", "u");
  writeFile(folder + "/kept.txt", "k");

  // The sources are handled in list order: first.txt is copied, gone.txt fails, and later.txt is
  // never reached.
  const auto saved = FileManager::copyAttachments(
      {folder + "/kept.txt", outside("first.txt", "1"), xdg_.home() + "/gone.txt", outside("later.txt", "2")},
      item);

  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().description.contains("gone.txt"));
  // unlisted.txt is still there because removal waits until every copy has succeeded. The copy
  // already made stays as well; a failed save may add files but takes none away.
  EXPECT_EQ(entries(folder), (QStringList{"first.txt", "kept.txt", "unlisted.txt"}));
}

TEST_F(AttachmentStoreTest, anEmptyListRemovesTheFolderAndCreatesNone) {
  setSync(false);
  const AttachmentItem item = caldav("8A1F-C0");
  // Nothing is stored yet, so an empty save must not even create the root.
  ASSERT_TRUE(FileManager::copyAttachments({}, item));
  EXPECT_FALSE(QFileInfo::exists(localRoot()));

  writeFile(localRoot() + "/8A1F-C0/a.txt", "a");
  writeFile(localRoot() + "/8A1F-C0/sub/b.txt", "b");
  // Unlike a save with files, which leaves subfolders alone, an empty list removes the folder with
  // everything below it.
  ASSERT_TRUE(FileManager::copyAttachments({}, item));
  EXPECT_FALSE(QFileInfo::exists(localRoot() + "/8A1F-C0"));

  // With no item, or one without a folder name, there is nowhere to save. The call reports success
  // and copies nothing, so success alone does not prove that a file was stored.
  EXPECT_TRUE(FileManager::copyAttachments({outside("a.txt", "a")}, std::nullopt));
  EXPECT_TRUE(FileManager::copyAttachments({outside("a.txt", "a")}, caldav("")));
  EXPECT_EQ(entries(localRoot()), QStringList());
}

TEST_F(AttachmentStoreTest, renamingAnExchangeItemCopiesItsFilesIntoTheNewFolderAndKeepsTheOld) {
  setSync(false);
  AttachmentItem item{"uid", "Budget", 1700000000.6, true, {}};
  ASSERT_TRUE(FileManager::copyAttachments({outside("plan.txt", "p")}, item));
  // The listing must be taken before the title changes, since the title is part of the folder name
  // and the new name has no folder yet.
  const QStringList listing = *FileManager::attachments(item);
  item.title = "Budget 2027";
  ASSERT_TRUE(FileManager::copyAttachments(listing, item));
  EXPECT_EQ(entries(localRoot()), (QStringList{"Budget 2027-1700000000", "Budget-1700000000"}));
  EXPECT_EQ(readFile(localRoot() + "/Budget 2027-1700000000/plan.txt"), "p");
}

TEST_F(AttachmentStoreTest, aStoreFileInTheFolderKeptInTheListStaysOneFile) {
  setSync(false);
  AttachmentItem item = caldav("8A1F-C0");
  const QString folder = localRoot() + "/8A1F-C0";
  writeFile(folder + "/agenda.pdf", "pdf");
  item.storeAttachments = {folder + "/agenda.pdf"};
  // Here the source and the target are the same file. Copying it onto itself could empty it, and
  // treating its name as taken would leave an "agenda 2.pdf" beside it.
  ASSERT_TRUE(FileManager::copyAttachments(*FileManager::attachments(item), item));
  EXPECT_EQ(FileManager::attachments(item), QStringList{folder + "/agenda.pdf"});
  EXPECT_EQ(readFile(folder + "/agenda.pdf"), "pdf");
}

TEST_F(AttachmentStoreTest, removingAnItemsAttachmentsRemovesItsFolderOnly) {
  setSync(false);
  writeFile(localRoot() + "/8A1F-C0/a.txt", "a");
  writeFile(localRoot() + "/other/b.txt", "b");
  EXPECT_TRUE(FileManager::removeAttachments(caldav("8A1F-C0")));
  // Removing what was never stored, or giving no item, counts as success, so callers need not
  // check first.
  EXPECT_TRUE(FileManager::removeAttachments(caldav("never-saved")));
  EXPECT_TRUE(FileManager::removeAttachments(std::nullopt));
  EXPECT_EQ(entries(localRoot()), QStringList{"other"});
}

TEST_F(AttachmentStoreTest, folderNamesLeaveOutHiddenFoldersAndPlainFiles) {
  setSync(false);
  EXPECT_EQ(FileManager::attachmentFolderNames(), QStringList());
  // "b" is made before "a" so that the expected order comes from sorting and not from creation.
  QDir().mkpath(localRoot() + "/b");
  QDir().mkpath(localRoot() + "/a");
  QDir().mkpath(localRoot() + "/.trash");
  writeFile(localRoot() + "/loose.txt", "x");
  EXPECT_EQ(FileManager::attachmentFolderNames(), (QStringList{"a", "b"}));
}

class AttachmentMoveTest : public AttachmentStoreTest {
 protected:
  void SetUp() override {
    // The base SetUp has to be called explicitly, as this override replaces it and the defaults
    // would otherwise not be reset.
    AttachmentStoreTest::SetUp();
    QDir().mkpath(documents());
    // Each file contains its folder's name, so the contents show whether the right folder arrived.
    for (const char* name : {"a", "b", "c"}) writeFile(localRoot() + "/" + name + "/file.txt", name);
    writeFile(localRoot() + "/loose.txt", "stays");
  }
};

TEST_F(AttachmentMoveTest, everyFolderMovesBackAndForthAndLooseFilesStay) {
  ASSERT_TRUE(FileManager::moveAttachmentsToICloud());
  EXPECT_EQ(entries(cloudRoot()), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(entries(localRoot()), QStringList{"loose.txt"});

  ASSERT_TRUE(FileManager::moveAttachmentsToLocal());
  EXPECT_EQ(entries(localRoot()), (QStringList{"a", "b", "c", "loose.txt"}));
  EXPECT_EQ(entries(cloudRoot()), QStringList());
  EXPECT_EQ(readFile(localRoot() + "/b/file.txt"), "b");
}

TEST_F(AttachmentMoveTest, aNameTakenAtTheOtherRootMovesNothing) {
  // Only "b" is taken at the cloud root. The free names "a" and "c" must stay local too, and the
  // two "b" folders are not merged.
  writeFile(cloudRoot() + "/b/theirs.txt", "theirs");
  const auto moved = FileManager::moveAttachmentsToICloud();
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(moved.error().description.contains("b"));
  EXPECT_EQ(entries(localRoot()), (QStringList{"a", "b", "c", "loose.txt"}));
  EXPECT_EQ(entries(cloudRoot()), QStringList{"b"});
  EXPECT_EQ(entries(cloudRoot() + "/b"), QStringList{"theirs.txt"});
}

TEST_F(AttachmentMoveTest, withNothingStoredLocallyTheMoveSucceedsAndWithoutARootItFails) {
  // A missing local root means there is nothing to move, which is success. A missing documents
  // folder means there is no cloud root, which fails the move in both directions.
  QDir(localRoot()).removeRecursively();
  EXPECT_TRUE(FileManager::moveAttachmentsToICloud());
  QDir(documents()).removeRecursively();
  EXPECT_FALSE(FileManager::moveAttachmentsToICloud());
  EXPECT_FALSE(FileManager::moveAttachmentsToLocal());
}

// The synced documents on another file system (tmpfs), where moving means copying: a folder
// holding something that cannot be copied fails the move part-way.
TEST_F(AttachmentMoveTest, aMoveThatFailsPartWayPutsTheMovedFoldersBack) {
  QTemporaryDir otherDevice(QStringLiteral("/dev/shm/quenby-documents-XXXXXX"));
  struct stat shm {
  }, data{};
  // Equal device numbers would mean that a plain rename works and the copying path is never taken,
  // so the test skips instead of passing without testing it.
  if (!otherDevice.isValid() || stat(QFile::encodeName(otherDevice.path()).constData(), &shm) != 0 ||
      stat(QFile::encodeName(xdg_.dataHome()).constData(), &data) != 0 || shm.st_dev == data.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  // Qt reads the documents folder from this file, which is how the cloud root is moved to the
  // other device. The ASSERT below confirms the redirection before anything is moved.
  writeFile(xdg_.configHome() + "/user-dirs.dirs",
            "XDG_DOCUMENTS_DIR=\"" + otherDevice.path().toUtf8() + "\"\n");
  ASSERT_EQ(FileManager::iCloudDocumentsURL(), otherDevice.path() + "/Quenby");
  const QString cloud = otherDevice.path() + "/Quenby";

  ASSERT_TRUE(FileManager::moveAttachmentsToICloud()) << "a plain move across file systems";
  EXPECT_EQ(entries(cloud), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(entries(localRoot()), QStringList{"loose.txt"});

  // A FIFO in "b" cannot be copied, so the way back fails at that folder. The checks then require
  // "a" and "c" to be in the cloud root and no partial copy to remain locally.
  ASSERT_EQ(mkfifo(QFile::encodeName(cloud + "/b/pipe").constData(), 0600), 0);
  const auto moved = FileManager::moveAttachmentsToLocal();
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(moved.error().description.startsWith("Nothing was moved"));
  EXPECT_EQ(entries(cloud), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(entries(localRoot()), QStringList{"loose.txt"});
  EXPECT_EQ(readFile(cloud + "/a/file.txt"), "a");
}

// Items as the calendar store reads them: an Exchange event is named by title and creation,
// anything else by its UID; the event wins when both are given.
TEST_F(AttachmentStoreTest, storeItemsAreNamedAsTheirAccountsRequire) {
  setSync(false);
  storetest::TempStore temp;
  // This marks the "work" source as Exchange. The "home" source has no such file, so its items are
  // named by UID.
  writeFile(temp.root() + "/work/.quenby-source", "type=exchange\n");
  // CREATED is 1700000000 seconds after the Unix epoch, which gives the folder
  // "Budget-1700000000"; the UID "ex-1" is not used.
  temp.put("a.ics",
           storetest::ics(storetest::event("ex-1",
                                           "SUMMARY:Budget\nCREATED:20231114T221320Z\n"
                                           "DTSTART:20260105T100000Z\nDTEND:20260105T110000Z")),
           "work", "calendar");
  temp.put("b.ics",
           storetest::ics("BEGIN:VTODO\nUID:../todo\nDTSTAMP:20260101T000000Z\nSUMMARY:Call\nEND:VTODO\n"),
           "home", "tasks");
  const calendarstore::Store store(temp.root());
  const auto events = store.events(storetest::at("2026-01-01T00:00"), storetest::at("2026-02-01T00:00"));
  const auto reminders = store.reminders(calendarstore::ReminderPredicate::all());
  ASSERT_EQ(events.size(), 1);
  ASSERT_EQ(reminders.size(), 1);

  EXPECT_EQ(FileManager::attachmentFolderURL(events[0].get(), reminders[0].get()),
            localRoot() + "/Budget-1700000000");
  EXPECT_EQ(FileManager::attachmentFolderURL(nullptr, reminders[0].get()), localRoot() + "/%2E.%2Ftodo");
  EXPECT_EQ(FileManager::attachmentFolderURL(nullptr, nullptr), std::nullopt);

  ASSERT_TRUE(FileManager::copyAttachments({outside("a.txt", "a")}, nullptr, reminders[0].get()));
  EXPECT_EQ(FileManager::attachments(nullptr, reminders[0].get()),
            QStringList{localRoot() + "/%2E.%2Ftodo/a.txt"});
  EXPECT_EQ(FileManager::attachmentFolderNames(), QStringList{"../todo"});
  ASSERT_TRUE(FileManager::removeAttachments(nullptr, reminders[0].get()));
  EXPECT_EQ(entries(localRoot()), QStringList());
}

// The calendar store's own attachments come first in the listing where their file is in the
// item's folder; links elsewhere, files that are gone and files outside the folder are left out.
TEST_F(AttachmentStoreTest, theListingGivesTheStoresOwnAttachmentsThatAreInTheItemsFolder) {
  setSync(false);
  storetest::TempStore temp;
  // The folder is named after the event's UID, so this file lies in the item's own folder. The
  // space in its name checks that the encoded file URL is decoded back to the path on disk.
  const QString notes = localRoot() + "/att-1/My Notes.txt";
  writeFile(notes, "n");
  temp.put("a.ics", storetest::ics(
                        storetest::event("att-1",
                                         "SUMMARY:Review\nDTSTART:20260105T100000Z\nDTEND:20260105T110000Z\n"
                                         "ATTACH:https://dav.example.org/a/agenda.pdf\n"
                                         "ATTACH:" +
                                             QUrl::fromLocalFile(notes).toEncoded() +
                                             "\n"
                                             "ATTACH:file:///etc/passwd\n"
                                             "ATTACH:file:///nowhere/gone.txt\n"
                                             "ATTACH;ENCODING=BASE64;VALUE=BINARY:SGVsbG8=")));
  const calendarstore::Store store(temp.root());
  const auto events = store.events(storetest::at("2026-01-01T00:00"), storetest::at("2026-02-01T00:00"));
  ASSERT_EQ(events.size(), 1);
  // Of the five attachments only `notes` remains: the others are a web link, a file outside the
  // folder, a missing file and inline data with no file. It is also found by reading the folder,
  // yet is listed once.
  EXPECT_EQ(FileManager::attachments(events[0].get(), nullptr), QStringList{notes});

  // `notes` is passed as a source although it already lies in the target folder, so the save must
  // leave its contents alone and add only b.txt.
  ASSERT_TRUE(FileManager::copyAttachments({notes, outside("b.txt", "b")}, events[0].get(), nullptr));
  EXPECT_EQ(FileManager::attachments(events[0].get(), nullptr),
            (QStringList{notes, localRoot() + "/att-1/b.txt"}));
  EXPECT_EQ(readFile(notes), "n");
}

}  // namespace
