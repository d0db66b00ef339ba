#include "model/attachmentstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "model/plistmanager.h"

namespace {

Q_LOGGING_CATEGORY(lcAttachments, "quenby.attachments")

namespace fs = std::filesystem;

constexpr qsizetype kMaxFolderNameBytes = 255;  // NAME_MAX of the common file systems
constexpr qsizetype kShortenedPrefixBytes = 200;
const QByteArray kDigestMarker = "%~";

fs::path toPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString fromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }
QString joined(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

// "report 2.pdf" for the second "report.pdf"; "notes 2" without a suffix.
QString numberedName(const QFileInfo& file, int n) {
  const QString suffix = file.completeSuffix();
  const QString base = suffix.isEmpty() ? file.fileName() : file.fileName().chopped(suffix.size() + 1);
  if (base.isEmpty()) return file.fileName() + QStringLiteral(" %1").arg(n);
  return suffix.isEmpty() ? QStringLiteral("%1 %2").arg(base).arg(n)
                          : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
}

AttachmentError failure(const QString& description) {
  qCWarning(lcAttachments).noquote() << description;
  return AttachmentError{description};
}

AttachmentError failure(const QString& what, const std::error_code& error) {
  return failure(QStringLiteral("%1: %2").arg(what, QString::fromStdString(error.message())));
}

bool exists(const QString& path) {
  std::error_code error;
  return fs::symlink_status(toPath(path), error).type() != fs::file_type::not_found && !error;
}

bool isHidden(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// Paths are logged once each: the agenda lists every item again on each change.
void logSkipped(const QString& path, const char* why) {
  static QMutex mutex;
  static QSet<QString> logged;
  const QMutexLocker lock(&mutex);
  if (logged.size() >= 1000 || logged.contains(path)) return;
  logged.insert(path);
  qCInfo(lcAttachments).noquote() << "Not an attachment:" << path << why;
}

// The item folder as the program makes it: a folder of its own, not a link to one elsewhere.
// Its real path, which the files in it are compared with; nullopt when there is none.
std::expected<std::optional<fs::path>, AttachmentError> realItemFolder(const QString& folder) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(toPath(folder), error).type();
  if (type == fs::file_type::not_found) return std::nullopt;
  if (type == fs::file_type::symlink)
    return std::unexpected(failure(QStringLiteral("%1 is a link, not a folder of its own").arg(folder)));
  if (type != fs::file_type::directory)
    return std::unexpected(failure(QStringLiteral("Cannot list %1: not a folder").arg(folder)));
  fs::path real = fs::canonical(toPath(folder), error);
  if (error) return std::unexpected(failure(QStringLiteral("Cannot list %1").arg(folder), error));
  return real;
}

bool isSystemPath(const fs::path& path) {
  const auto top = std::next(path.begin());
  return top != path.end() && (*top == "proc" || *top == "dev" || *top == "sys");
}

// The name of the regular file that `path` is directly inside the item folder, also once links
// and ".." are resolved; nullopt for anything else. A calendar file's ATTACH may name any path:
// one that does not even read as inside the folder is refused before the disk is asked about
// it, so /proc, a device or a hung mount is never touched.
std::optional<QString> ownFileName(const QString& path, const QString& folder, const fs::path& realFolder) {
  const QString parent = QFileInfo(QDir::cleanPath(path)).path();
  if (parent != QDir::cleanPath(folder) && toPath(parent) != realFolder) {
    logSkipped(path, "(outside the item's own folder)");
    return std::nullopt;
  }
  std::error_code error;
  const fs::path real = fs::canonical(toPath(path), error);
  if (error || real.parent_path() != realFolder || isSystemPath(real)) {
    logSkipped(path, "(leads outside the item's own folder)");
    return std::nullopt;
  }
  if (fs::status(real, error).type() != fs::file_type::regular) {
    logSkipped(path, "(not a regular file)");
    return std::nullopt;
  }
  return fromPath(real.filename());
}

// Names of the entries of `folder` that are (or are not) folders, sorted; hidden ones only
// when asked. A folder that cannot be read is an error.
std::expected<QStringList, AttachmentError> entryNames(const QString& folder, bool folders,
                                                       bool includeHidden) {
  std::error_code error;
  fs::directory_iterator it(toPath(folder), error);
  if (error) return std::unexpected(failure(QStringLiteral("Cannot list %1").arg(folder), error));
  QStringList names;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const QString name = fromPath(it->path().filename());
    std::error_code typeError;
    if (it->is_directory(typeError) != folders) continue;
    if (!includeHidden && isHidden(name)) continue;
    names.append(name);
  }
  if (error) return std::unexpected(failure(QStringLiteral("Cannot list %1").arg(folder), error));
  names.sort();
  return names;
}

std::expected<void, AttachmentError> removeAll(const QString& path) {
  std::error_code error;
  fs::remove_all(toPath(path), error);
  if (error) return std::unexpected(failure(QStringLiteral("Cannot remove %1").arg(path), error));
  return {};
}

std::expected<void, AttachmentError> createFolder(const QString& path) {
  std::error_code error;
  fs::create_directories(toPath(path), error);
  if (error) return std::unexpected(failure(QStringLiteral("Cannot create %1").arg(path), error));
  return {};
}

bool isRegularFile(const QString& path) {
  std::error_code error;
  return fs::status(toPath(path), error).type() == fs::file_type::regular && !error;
}

bool sameContents(const QString& a, const QString& b) {
  std::error_code error;
  if (fs::equivalent(toPath(a), toPath(b), error)) return true;
  // Opening a FIFO would wait for a writer.
  if (!isRegularFile(b)) return false;
  QFile first(a);
  QFile second(b);
  if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
      !second.open(QIODevice::ReadOnly)) {
    return false;
  }
  constexpr qint64 kChunk = 1 << 16;
  while (!first.atEnd()) {
    if (first.read(kChunk) != second.read(kChunk)) return false;
  }
  return true;
}

// Copies `source` to `target` through a temporary file that replaces the target in one
// step, so a failed copy never leaves half a file under an attachment's name.
std::expected<void, AttachmentError> copyFile(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    return std::unexpected(failure(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString())));
  }
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) {
    return std::unexpected(failure(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString())));
  }
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if ((chunk.isEmpty() && in.error() != QFile::NoError) || out.write(chunk) != chunk.size()) {
      out.cancelWriting();
      return std::unexpected(failure(QStringLiteral("Cannot copy %1 to %2").arg(source, target)));
    }
  }
  if (!out.commit()) {
    return std::unexpected(failure(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString())));
  }
  // An attachment is a document: one copied with execute bits (as from a FAT stick) would
  // not be opened, and never needs to run.
  QFile::setPermissions(
      target, in.permissions() & ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
  return {};
}

// Short, so that it fits beside folder names of any length.
QString uniqueHiddenName(const QString& folder, const char* purpose) {
  for (int n = 0;; ++n) {
    const QString candidate = joined(folder, QStringLiteral(".%1-%2").arg(QLatin1String(purpose)).arg(n));
    if (!exists(candidate)) return candidate;
  }
}

// Moves one folder, also across file systems. Every visible step is a rename, so the folder
// is at the source or at the target, never half at both.
std::expected<void, AttachmentError> moveFolder(const QString& sourceRoot, const QString& targetRoot,
                                                const QString& name) {
  const QString source = joined(sourceRoot, name);
  const QString target = joined(targetRoot, name);
  if (exists(target)) return std::unexpected(failure(QStringLiteral("%1 exists already").arg(target)));
  std::error_code error;
  fs::rename(toPath(source), toPath(target), error);
  if (!error) return {};
  if (error != std::errc::cross_device_link) {
    return std::unexpected(failure(QStringLiteral("Cannot move %1 to %2").arg(source, targetRoot), error));
  }
  const QString staging = uniqueHiddenName(targetRoot, "incoming");
  fs::copy(toPath(source), toPath(staging), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
           error);
  if (!error) fs::rename(toPath(staging), toPath(target), error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(toPath(staging), ignored);
    return std::unexpected(failure(QStringLiteral("Cannot copy %1 to %2").arg(source, targetRoot), error));
  }
  const QString leftover = uniqueHiddenName(sourceRoot, "moved");
  fs::rename(toPath(source), toPath(leftover), error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(toPath(target), ignored);
    return std::unexpected(failure(QStringLiteral("Cannot move %1 away").arg(source), error));
  }
  // The folder is in its new place; a leftover copy is hidden and harms nothing.
  fs::remove_all(toPath(leftover), error);
  if (error) {
    failure(QStringLiteral("Cannot remove the old copy %1").arg(leftover), error);
  }
  return {};
}

std::expected<void, AttachmentError> moveAllFolders(const std::optional<QString>& sourceRoot,
                                                    const std::optional<QString>& targetRoot) {
  if (!sourceRoot || !targetRoot)
    return std::unexpected(failure(QStringLiteral("No attachment root to move between")));
  // With nothing ever stored there is nothing to move.
  if (!exists(*sourceRoot)) return {};
  const auto names = entryNames(*sourceRoot, true, false);
  if (!names) return std::unexpected(names.error());
  if (auto created = createFolder(*targetRoot); !created) return created;

  QStringList taken;
  for (const QString& name : *names) {
    if (exists(joined(*targetRoot, name))) taken.append(name);
  }
  if (!taken.isEmpty()) {
    return std::unexpected(failure(QStringLiteral("Nothing was moved: %1 already holds %2")
                                       .arg(*targetRoot, taken.join(QStringLiteral(", ")))));
  }

  QStringList moved;
  for (const QString& name : *names) {
    const auto result = moveFolder(*sourceRoot, *targetRoot, name);
    if (result) {
      moved.append(name);
      continue;
    }
    // Back to where the setting still points, so that every item keeps its files.
    QStringList stranded;
    for (const QString& back : moved) {
      if (!moveFolder(*targetRoot, *sourceRoot, back)) stranded.append(back);
    }
    QString description = QStringLiteral("Nothing was moved: %1").arg(result.error().description);
    if (!stranded.isEmpty()) {
      description = QStringLiteral("%1; these stayed in %2 and could not be moved back: %3")
                        .arg(result.error().description, *targetRoot, stranded.join(QStringLiteral(", ")));
    }
    return std::unexpected(failure(description));
  }
  return {};
}

thread_local const FileManager::ListingScope* listingScope = nullptr;

std::optional<QString> activeRoot(const std::optional<QString>& attachmentRoot) {
  const std::optional<QString> candidate =
      attachmentRoot ? attachmentRoot : FileManager::iCloudDocumentsURL();
  if (candidate && PlistManager::shared().defaults().boolForKey(QStringLiteral("iCloudSync")))
    return candidate;
  return FileManager::localDocumentsURL();
}

// The units of an encoded name: one escape per byte of an escaped character, else the
// character's own bytes, so that shortening never splits either.
QList<QByteArray> encodedUnits(const QString& name) {
  QList<QByteArray> units;
  const QList<uint> codePoints = name.toUcs4();
  for (qsizetype i = 0; i < codePoints.size(); ++i) {
    const char32_t c = codePoints[i];
    const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
    const bool escape =
        c == U'%' || c == U'/' || QChar::category(c) == QChar::Other_Control || (i == 0 && c == U'.');
    if (!escape) {
      units.append(bytes);
      continue;
    }
    for (const char byte : bytes) {
      units.append('%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper());
    }
  }
  return units;
}

}  // namespace

std::optional<QString> FileManager::iCloudDocumentsURL() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // A documents entry that points at the home folder means the user has none.
  if (documents.isEmpty() || QDir(documents) == QDir::home() || !QFileInfo(documents).isDir())
    return std::nullopt;
  return joined(documents, QStringLiteral("Quenby"));
}

std::optional<QString> FileManager::localDocumentsURL() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return std::nullopt;
  return joined(data, QStringLiteral("quenby/attachments"));
}

std::optional<QString> FileManager::attachmentFolderName(const AttachmentItem& item) {
  QString name;
  if (!item.exchangeSource) {
    name = item.externalIdentifier;
  } else if (item.creationDate && !item.title.isEmpty()) {
    name = QStringLiteral("%1-%2").arg(item.title).arg(qint64(std::trunc(*item.creationDate)));
  } else {
    name = item.title;
  }
  if (name.isEmpty()) return std::nullopt;
  return encodeFolderName(name);
}

std::optional<AttachmentItem> FileManager::attachmentItem(const calendarstore::Event* event,
                                                          const calendarstore::Reminder* reminder) {
  const calendarstore::CalendarItem* item =
      event ? static_cast<const calendarstore::CalendarItem*>(event) : reminder;
  if (!item) return std::nullopt;
  const bool exchange = item->calendar && item->calendar->source &&
                        item->calendar->source->sourceType == calendarstore::SourceType::Exchange;
  // Not looked at here: the listing decides which of them it may touch.
  QStringList storeFiles;
  for (const calendarstore::Attachment& attachment : item->attachments)
    if (const std::optional<QString> file = attachment.urlOnDisk()) storeFiles.append(*file);
  return AttachmentItem{item->calendarItemExternalIdentifier, item->title, item->creationDate, exchange,
                        storeFiles};
}

FileManager::ListingScope::ListingScope(const std::optional<QString>& attachmentRoot)
    : attachmentRoot_(attachmentRoot), root_(activeRoot(attachmentRoot)), previous_(listingScope) {
  if (root_ && exists(*root_)) {
    const auto names = entryNames(*root_, true, true);
    if (names) folders_ = QSet<QString>(names->begin(), names->end());
  }
  listingScope = this;
}

FileManager::ListingScope::~ListingScope() { listingScope = previous_; }

FileManager::ListingScope::OnThisThread::OnThisThread(const ListingScope& scope) : previous_(listingScope) {
  listingScope = &scope;
}

FileManager::ListingScope::OnThisThread::~OnThisThread() { listingScope = previous_; }

std::optional<QString> FileManager::attachmentFolderURL(const std::optional<AttachmentItem>& item,
                                                        const std::optional<QString>& attachmentRoot) {
  if (!item) return std::nullopt;
  const std::optional<QString> name = attachmentFolderName(*item);
  if (!name) return std::nullopt;
  const bool scoped = listingScope && listingScope->attachmentRoot_ == attachmentRoot;
  const std::optional<QString> root = scoped ? listingScope->root_ : activeRoot(attachmentRoot);
  if (!root) return std::nullopt;
  return joined(*root, *name);
}

std::expected<QStringList, AttachmentError> FileManager::attachments(
    const std::optional<AttachmentItem>& item, const std::optional<QString>& attachmentRoot) {
  if (!item) return QStringList();
  // Within a listing scope an item without a folder costs no look at the disk.
  if (listingScope && listingScope->attachmentRoot_ == attachmentRoot) {
    // Most roots hold no folder at all; then no name needs encoding.
    if (listingScope->folders_.isEmpty()) return QStringList();
    const std::optional<QString> name = attachmentFolderName(*item);
    if (!name || !listingScope->folders_.contains(*name)) return QStringList();
  }
  // Only files in the item's own folder are its attachments, the store's own ones included:
  // they name a file that someone else's calendar file chose. Files here are always local,
  // so nothing waits for a download.
  const std::optional<QString> folder = attachmentFolderURL(item, attachmentRoot);
  if (!folder) return QStringList();
  const auto realFolder = realItemFolder(*folder);
  if (!realFolder) return std::unexpected(realFolder.error());
  if (!*realFolder) return QStringList();
  const auto names = entryNames(*folder, false, true);
  if (!names) return std::unexpected(names.error());

  QStringList files;
  QSet<QString> listed;
  const auto add = [&](const QString& path) {
    const std::optional<QString> name = ownFileName(path, *folder, **realFolder);
    if (!name || listed.contains(*name)) return;
    listed.insert(*name);
    files.append(joined(*folder, *name));
  };
  for (const QString& file : item->storeAttachments) {
    if (!file.isEmpty()) add(file);
  }
  for (const QString& name : *names) add(joined(*folder, name));
  return files;
}

std::expected<void, AttachmentError> FileManager::copyAttachments(const QStringList& files,
                                                                  const std::optional<AttachmentItem>& item) {
  const std::optional<QString> folder = attachmentFolderURL(item);
  if (!folder) return {};
  if (files.isEmpty()) return exists(*folder) ? removeAll(*folder) : std::expected<void, AttachmentError>();
  if (auto created = createFolder(*folder); !created) return created;
  // A link in the folder's place would have the removal pass empty the folder it leads to.
  if (const auto real = realItemFolder(*folder); !real) return std::unexpected(real.error());
  const auto present = entryNames(*folder, false, true);
  if (!present) return std::unexpected(present.error());

  // Files already in the folder keep their names; another file of a taken name (from another
  // folder, with other contents) is kept under a numbered name rather than dropped.
  QHash<QString, QString> listed;  // name in the folder → the file it holds
  for (const QString& file : files)
    if (QFileInfo(file).absolutePath() == QFileInfo(*folder).absoluteFilePath())
      listed.insert(QFileInfo(file).fileName(), file);
  for (const QString& file : files) {
    const QFileInfo info(file);
    QString name = info.fileName();
    // A device or a FIFO would be read without end or wait for ever.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !isRegularFile(file)) {
      return std::unexpected(failure(QStringLiteral("Not a file: %1").arg(file)));
    }
    if (listed.value(name) == file) continue;
    bool same = false;
    for (int n = 2; listed.contains(name); ++n) {
      if (sameContents(file, listed.value(name))) {
        same = true;
        break;
      }
      name = numberedName(info, n);
    }
    if (same) continue;
    listed.insert(name, file);
    const QString target = joined(*folder, name);
    if (exists(target) && sameContents(file, target)) continue;
    if (auto copied = copyFile(file, target); !copied) return copied;
  }
  for (const QString& name : *present) {
    if (listed.contains(name)) continue;
    std::error_code error;
    fs::remove(toPath(joined(*folder, name)), error);
    if (error)
      return std::unexpected(failure(QStringLiteral("Cannot remove %1").arg(joined(*folder, name)), error));
  }
  return {};
}

std::expected<void, AttachmentError> FileManager::removeAttachments(
    const std::optional<AttachmentItem>& item) {
  const std::optional<QString> folder = attachmentFolderURL(item);
  if (!folder || !exists(*folder)) return {};
  return removeAll(*folder);
}

QStringList FileManager::attachmentFolderNames() {
  const std::optional<QString> root = activeRoot(std::nullopt);
  if (!root || !exists(*root)) return {};
  const auto names = entryNames(*root, true, false);
  if (!names) return {};
  QStringList decoded;
  for (const QString& name : *names) decoded.append(decodeFolderName(name).value_or(name));
  return decoded;
}

std::expected<void, AttachmentError> FileManager::moveAttachmentsToICloud() {
  return moveAllFolders(localDocumentsURL(), iCloudDocumentsURL());
}

std::expected<void, AttachmentError> FileManager::moveAttachmentsToLocal() {
  return moveAllFolders(iCloudDocumentsURL(), localDocumentsURL());
}

QString FileManager::encodeFolderName(const QString& name) {
  // Most names are identifiers that need nothing; the agenda loader asks for thousands.
  const bool plain =
      !name.startsWith(QLatin1Char('.')) && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('%') || c == QLatin1Char('/') || c.category() == QChar::Other_Control;
      });
  if (plain && (name.size() * 3 <= kMaxFolderNameBytes || name.toUtf8().size() <= kMaxFolderNameBytes))
    return name;
  const QList<QByteArray> units = encodedUnits(name);
  QByteArray encoded;
  for (const QByteArray& unit : units) encoded += unit;
  if (encoded.size() <= kMaxFolderNameBytes) return QString::fromUtf8(encoded);
  QByteArray shortened;
  for (const QByteArray& unit : units) {
    if (shortened.size() + unit.size() > kShortenedPrefixBytes) break;
    shortened += unit;
  }
  return QString::fromUtf8(shortened + kDigestMarker +
                           QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> FileManager::decodeFolderName(const QString& folderName) {
  const QByteArray bytes = folderName.toUtf8();
  if (bytes.contains(kDigestMarker)) return std::nullopt;
  QByteArray decoded;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const bool escape = bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) &&
                        isxdigit(uchar(bytes[i + 2]));
    if (escape) {
      decoded += char(bytes.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else {
      decoded += bytes[i];
    }
  }
  return QString::fromUtf8(decoded);
}
