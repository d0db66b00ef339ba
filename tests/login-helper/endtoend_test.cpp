// The programs as the user runs them: under Xvfb with a real tray (trayer) and
// a private session bus, started by the test.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/statusdrawing.h"
#include "model/plistmanager.h"
#include "platform/foundation/userdefaults.h"
#include "platform/login/autostart.h"
#include "platform/notifications/request.h"
#include "platform/search/desktopsearch.h"
#include "platform/search/searchableindex.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"
#include "tests/support/runnermatches.h"

using testsupport::waitUntil;

namespace {

// xcb allocates its replies with malloc, so they have to be released with free; the default
// deleter of unique_ptr would call delete on them.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};
// Owns one xcb reply. The calls below pass nullptr for the error pointer, so a request that fails,
// for example on a window that has just gone, shows up as a null Reply.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A connection of the test's own to the Xvfb display, to find, click and
// photograph windows.
class Display {
 public:
  // Connects to the first screen of the named display. xcb_connect returns an object even when it
  // fails, so the pointer is owned, and later disconnected, either way; a failed attempt is told
  // by root_ staying 0, which isOpen() reports.
  explicit Display(const QByteArray& name) : c_(xcb_connect(name.constData(), nullptr)) {
    // A connection in error has no setup data to read the root window from, so the constructor
    // stops before touching it.
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Display() { xcb_disconnect(c_); }
  bool isOpen() const { return root_ != 0; }

  // A snapshot of one window at the moment of the walk. It does not follow the window: after a
  // move, a resize or a new layout of the tray the geometry is stale, which is why the tests look
  // windows up again before most clicks.
  struct Window {
    xcb_window_t id = 0;
    QRect geometry;  // on the screen
    bool viewable = false;
    QString instance;
    QString name;
  };

  // Walks the whole tree afresh on each call, each parent before its children. The root window
  // itself is not in the list.
  QList<Window> windows() {
    QList<Window> all;
    collect(root_, all);
    return all;
  }

  // Photographs the root window, so what overlaps on the screen overlaps in the picture too, and a
  // window's geometry can be used directly to cut it out. The result is a null image if the server
  // refuses the request.
  QImage screenshot() {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), nullptr));
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr));
    if (!image) return {};
    // QImage only wraps the bytes of the reply here. Format_RGB32 reads four bytes a pixel, the
    // layout of a Z pixmap on the 24-bit screen Session starts.
    QImage picture(xcb_get_image_data(image.get()), geometry->width, geometry->height, QImage::Format_RGB32);
    // The deep copy is needed because the wrapped bytes are freed with the reply when the function
    // returns.
    return picture.copy();
  }

  // Clicks the middle, in the window's own coordinates: for the popover of 350x675 that is the
  // point (175, 337).
  void click(const Window& window) {
    clickAt(window, QPoint(window.geometry.width() / 2, window.geometry.height() / 2));
  }

  // Types one key into the window: a keysym (Latin-1 letters are their own keysym), as the
  // keyboard's first level gives it.
  void key(const Window& window, uint32_t keysym) {
    // Looks up the keycode whose first column holds the keysym, then sends a press and a release.
    // A capital letter has its keysym in the shifted column, so it is not found and nothing is
    // sent; texts typed by the tests are therefore in lower case.
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per = mapping->keysyms_per_keycode;
    // 0 can stand for "not found" because X keycodes start at 8. The loop ends at the first key
    // that matches.
    xcb_keycode_t code = 0;
    for (int i = 0; i < count && !code; ++i)
      if (syms[i * per] == keysym) code = xcb_keycode_t(setup->min_keycode + i);
    if (!code) return;
    // The events go straight to the window with propagation off, so neither the input focus nor
    // the pointer's place decides who gets them. The state field stays 0: no modifier is held.
    for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t event{};
      event.response_type = type;
      event.detail = code;
      event.time = XCB_CURRENT_TIME;
      event.root = root_;
      event.event = window.id;
      event.child = XCB_WINDOW_NONE;
      event.same_screen = 1;
      xcb_send_event(c_, 0, window.id,
                     type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&event));
    }
    // Sending an event has no reply to wait for, so without the flush it could stay in xcb's
    // output buffer while the test already waits for its effect.
    xcb_flush(c_);
  }
  // One press and release per byte. The cast to uint8_t keeps a Latin-1 byte above 0x7f from
  // turning negative and becoming a huge keysym.
  void type(const Window& window, const QByteArray& text) {
    for (char letter : text) key(window, uint8_t(letter));
  }

  // Moves the pointer onto the middle of the window and leaves it there.
  void pointAt(const Window& window) {
    // Unlike the clicks, which are events sent to a window, this moves the server's real pointer,
    // so the server itself produces the enter and motion events that a tooltip waits for. With no
    // source window the move is unconditional and the target is in root coordinates.
    xcb_warp_pointer(c_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, int16_t(window.geometry.center().x()),
                     int16_t(window.geometry.center().y()));
    xcb_flush(c_);
  }

  // A click at a point of the window, in the window's own coordinates.
  void clickAt(const Window& window, QPoint inside) {
    // Detail 1 is the left button. The release carries the button 1 mask because X reports the
    // state just before an event, when the button was still down; the press therefore carries 0.
    send(window, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE, 1, inside, XCB_BUTTON_MASK_1,
         XCB_EVENT_MASK_BUTTON_PRESS, XCB_EVENT_MASK_BUTTON_RELEASE);
  }

  // Asks the window to close, as a window manager's close button does.
  void close(const Window& window) {
    // Interns the name, creating the atom if no client has done so yet, and gives XCB_ATOM_NONE
    // when the request fails.
    const auto atom = [this](const char* name) {
      Reply<xcb_intern_atom_reply_t> reply(
          xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr));
      return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    // The message a window manager sends: type WM_PROTOCOLS, 32-bit data, WM_DELETE_WINDOW first
    // and a timestamp second. The program can then close in its own way and choose its exit code,
    // which killing the client would prevent.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.id;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client has selected.
    xcb_send_event(c_, 0, window.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  // A key pressed and released over the window, by its keysym.
  void pressKey(const Window& window, xcb_keysym_t keysym) {
    // Differs from key() in the lookup: keycode() searches all columns of the keyboard mapping,
    // not just the first. No modifier is sent with it, so it suits keys such as Up and Return.
    send(window, XCB_KEY_PRESS, XCB_KEY_RELEASE, keycode(keysym), QPoint(), 0, XCB_EVENT_MASK_KEY_PRESS,
         XCB_EVENT_MASK_KEY_RELEASE);
  }

 private:
  // A press and its release (button and key events share one layout); `released` is the
  // state the release carries.
  void send(const Window& window, uint8_t press, uint8_t release, uint8_t detail, QPoint inside,
            uint16_t released, uint32_t pressMask, uint32_t releaseMask) {
    // Press first, then release, built in one struct because X gives button and key events the
    // same layout. The masks must fit the event kind, since the server hands the event to clients
    // that selected that mask on the window.
    for (uint8_t type : {press, release}) {
      xcb_button_press_event_t event{};
      event.response_type = type;
      event.detail = detail;
      event.time = XCB_CURRENT_TIME;
      event.root = root_;
      event.event = window.id;
      event.child = XCB_WINDOW_NONE;
      // Root coordinates are derived from the snapshot, so they are right only while the window
      // has not moved. A window at (650, 22) clicked at (16, 14) gets root position (666, 36) and
      // event position (16, 14).
      event.root_x = int16_t(window.geometry.x() + inside.x());
      event.root_y = int16_t(window.geometry.y() + inside.y());
      event.event_x = int16_t(inside.x());
      event.event_y = int16_t(inside.y());
      event.state = type == release ? released : 0;
      event.same_screen = 1;
      xcb_send_event(c_, 0, window.id, type == press ? pressMask : releaseMask,
                     reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c_);
  }

  // Searches the table row by row, one row per keycode and one column per level. With min_keycode
  // 8 and 7 columns, a match at index 15 is row 2, column 1, hence keycode 10. Returns 0 if no key
  // carries the keysym or the mapping cannot be read.
  xcb_keycode_t keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < map->keysyms_per_keycode; ++j)
        if (symbols[i * map->keysyms_per_keycode + j] == keysym) return xcb_keycode_t(setup->min_keycode + i);
    return 0;
  }

  // Reads up to 256 units of four bytes, so 1024 bytes, without deleting the property. A window
  // that lacks the property gives an empty string. The explicit length keeps embedded NUL
  // characters, which collect() needs to split WM_CLASS.
  QString property(xcb_window_t window, xcb_atom_t atom) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!reply) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
  }

  // Appends the descendants of the parent, depth first. Other clients open and close windows
  // during the walk, so each reply may be missing; a window that vanished is left out together
  // with its subtree and the walk goes on.
  void collect(xcb_window_t parent, QList<Window>& all) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      Window window;
      window.id = children[i];
      Reply<xcb_get_geometry_reply_t> geometry(
          xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window.id), nullptr));
      // A window's geometry is relative to its parent. Translating its origin (0, 0) to the root
      // gives the place on the screen, whatever the nesting, for instance for an icon embedded in
      // the tray.
      Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
          c_, xcb_translate_coordinates(c_, window.id, root_, 0, 0), nullptr));
      Reply<xcb_get_window_attributes_reply_t> attributes(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window.id), nullptr));
      if (!geometry || !origin || !attributes) continue;
      window.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
      // Viewable means that the window and all its ancestors are mapped; a mapped child of a
      // hidden parent does not count.
      window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      // WM_CLASS holds two strings, instance and class, each ended by a NUL. The section before
      // the first NUL is the instance.
      window.instance = property(window.id, XCB_ATOM_WM_CLASS).section(QChar(0), 0, 0);
      window.name = property(window.id, XCB_ATOM_WM_NAME);
      all.append(window);
      collect(window.id, all);
    }
  }

  xcb_connection_t* c_;
  // Stays 0 when the connection failed; isOpen() rests on that.
  xcb_window_t root_ = 0;
};

// Processes started with the test's environment and ended with the test.
class Session {
 public:
  // Picks a free display, prepares the environment for the child processes and starts Xvfb without
  // waiting until it accepts connections; the fixture's SetUp does that waiting.
  Session() {
    // Starts at a number taken from the process id, so that tests running at once tend to begin
    // apart, and walks up past the displays that have a lock file. Process 4321 starts at 90 + 21
    // = 111 and tries 112 if /tmp/.X111-lock exists.
    for (int number = 90 + getpid() % 100;; ++number)
      if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
        display_ = ":" + QByteArray::number(number);
        break;
      }
    // Copies this process's environment as it is now. A variable set after the Session is built
    // does not reach the children, so whatever has to be in it must be set before.
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", display_);
    environment_.insert("DBUS_SESSION_BUS_ADDRESS", session_.address());
    environment_.insert("DBUS_SYSTEM_BUS_ADDRESS", system_.address());
    environment_.insert("QT_QPA_PLATFORM", "xcb");
    // The tests follow the program through what it writes to standard error, such as "showing 12
    // records". With info messages switched off they would wait for lines that never come.
    environment_.insert("QT_LOGGING_RULES",
                        "quenby.app.info=true\nquenby.popover.info=true\nquenby.editors.info=true\n"
                        "quenby.preferences.info=true");
    environment_.insert("NO_AT_BRIDGE", "1");
    // Started first, so that it is ended last. The tests rely on the numbers: 1024 columns make
    // 1023 the right edge that the popover is checked against, and 24-bit depth is what
    // screenshot() reads.
    start("Xvfb", {display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  }
  ~Session() {
    // Ends the processes in the reverse order of their start, so the X server outlives the
    // programs drawing on it. Each gets three seconds after SIGTERM before it is killed. For a
    // process that has already ended these calls do nothing.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      (*it)->terminate();
      if (!(*it)->waitForFinished(3000)) (*it)->kill();
      (*it)->waitForFinished(1000);
    }
  }

  // `quiet`: no pipes, for a program whose children outlive it (they would
  // write into a closed pipe).
  QProcess* start(const QString& program, const QStringList& arguments, bool quiet = false) {
    // Starts a program in the test's environment and keeps it until the Session ends. A program
    // that cannot be started is recorded and returned all the same, just not running, so a test
    // notices it by what fails to appear.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    // Standard error stays apart from standard output, because the tests search the former for the
    // program's log lines.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (quiet) {
      process->setStandardOutputFile(QProcess::nullDevice());
      process->setStandardErrorFile(QProcess::nullDevice());
    }
    process->start(program, arguments);
    process->waitForStarted(5000);
    processes_.push_back(std::move(process));
    // The pointer stays valid when the vector grows, since the vector holds unique_ptrs and not
    // the processes themselves. It belongs to the Session; callers must not delete it.
    return processes_.back().get();
  }

  // Compares with the program name exactly as it was given to start(). Ended processes remain in
  // the list for the Session's lifetime, so the state has to be checked as well.
  QList<QProcess*> processesOf(const QString& program) const {
    QList<QProcess*> found;
    for (const auto& process : processes_)
      if (process->program() == program && process->state() == QProcess::Running) found.append(process.get());
    return found;
  }
  QByteArray display() const { return display_; }
  QDBusConnection connectToSession(const QString& name) { return session_.connect(name); }
  const QProcessEnvironment& environment() const { return environment_; }
  bool busesRunning() const { return session_.isRunning() && system_.isRunning(); }

 private:
  // Declared first for two reasons: their addresses are needed in the constructor's body, and
  // members are destroyed in reverse, so both buses outlive the processes that are connected to
  // them.
  testsupport::PrivateBus session_;
  testsupport::PrivateBus system_;
  QByteArray display_;
  QProcessEnvironment environment_;
  // In start order, which the destructor walks backwards.
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// Processes of the program that run in this test's runtime folder.
QList<qint64> runningProcessesOf(const QString& program) {
  // Reads /proc rather than the Session's list, because some of the processes are started by the
  // bus or by the login helper and the Session knows nothing of them.
  QList<qint64> pids;
  // The runtime folder tells this test's processes from a copy the developer runs on the same
  // machine. TearDown sends SIGTERM to what is found here, so the filter also protects that copy.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    // /proc also has entries such as "self" and "sys", which are not processes.
    if (!number) continue;
    // The link names the real path of the executable, so the program has to be given as an
    // absolute path for the comparison to hold. For a process whose link cannot be read the target
    // is empty and does not match.
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != program) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    // The entries in environ are each ended by a NUL. Including it in the search makes the whole
    // value match: a runtime folder /tmp/a is not found in a process that has /tmp/ab.
    if (environ.open(QIODevice::ReadOnly) &&
        environ.readAll().contains("XDG_RUNTIME_DIR=" + runtime.toUtf8() + '\0'))
      pids.append(pid);
  }
  return pids;
}

QList<qint64> runningQuenbys() { return runningProcessesOf(QUENBY_PROGRAM); }

// The mean over all pixels of the summed red, green and blue distances, from 0 for equal pictures
// to 765 for black against white. Two pixels of which one is off by (10, 20, 30) give 60 / 2 = 30.
// The first picture must not be empty and the second must be at least as large.
double difference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
    }
  return sum / (a.width() * a.height());
}

// Takes a fresh look at the screen on each call and returns the first match in the order of
// windows(). That makes it fit for polling, but two calls in a row may give different answers.
std::optional<Display::Window> find(Display& display,
                                    const std::function<bool(const Display::Window&)>& match) {
  for (const auto& window : display.windows())
    if (match(window)) return window;
  return std::nullopt;
}

// The user's reminder list "Home/tasks", as another vdir client makes it; its path.
QString makeReminderList() {
  // Can be called again for a list that exists: the folder is kept and the marker file is written
  // anew. The marker is what makes the folder a list of reminders and not of events.
  const QString tasks = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars/Home/tasks";
  QDir().mkpath(tasks);
  QFile list(tasks + "/.quenby-calendar");
  if (list.open(QIODevice::WriteOnly)) list.write("entities=reminders\n");
  return tasks;
}

// An event file in the user's calendar, as another vdir client writes it.
void writeEvent(const QString& uid, const QString& title, const QDateTime& start) {
  // The file is named after the uid, so a second call with the same uid replaces the item instead
  // of adding one. The test that rewrites "past7" depends on this.
  const QString calendar = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars/Home/personal";
  QDir().mkpath(calendar);
  QFile file(calendar + "/" + uid + ".ics");
  // A failed ASSERT leaves this function only; the calling test goes on with the failure recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The start is written in UTC: 09:00 on 15 January in Berlin becomes 20260115T080000Z. The
  // three-argument arg() fills the places in a single pass, so a % in a title is not taken for a
  // place.
  file.write(
      QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                     "DTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDURATION:PT1H\r\nSUMMARY:%3\r\n"
                     "END:VEVENT\r\nEND:VCALENDAR\r\n")
          .arg(uid, start.toUTC().toString("yyyyMMddTHHmmssZ"), title)
          .toUtf8());
}

// The record count of the popover's last distribution, as the program logged it; -1 before one.
int lastShownCount(QProcess& quenby, QByteArray& said) {
  // Reading the output drains it, so what was read is kept in the caller's buffer and searched as
  // a whole. A line that arrives in two pieces is therefore still matched. Clearing the buffer
  // brings back -1 until the next distribution is logged.
  said += quenby.readAllStandardError();
  auto matches = QRegularExpression("showing (\\d+) records").globalMatch(QString::fromUtf8(said));
  int count = -1;
  while (matches.hasNext()) count = matches.next().captured(1).toInt();
  // The last match wins: after "showing 12 records" and "showing 13 records" the result is 13.
  return count;
}

// Each test gets its own display, buses, tray and data. The Session starts Xvfb while the fixture
// is constructed, SetUp waits for it and brings up the tray, and the tests then start the program
// and watch it through windows, log lines, files and D-Bus.
class EndToEnd : public ::testing::Test {
 protected:
  // A missing tool skips the test, while a tool that is there but does not come up fails it. The
  // Session exists by now, so without Xvfb its start has already failed quietly.
  void SetUp() override {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("trayer").isEmpty())
      GTEST_SKIP() << "Xvfb and trayer are needed";
    if (!session_.busesRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    ASSERT_TRUE(waitUntil(
        [&] {
          // A new connection for each attempt, because an xcb connection that has failed stays in
          // error. Until Xvfb listens, each Display reports itself as not open and is replaced.
          display_ = std::make_unique<Display>(session_.display());
          return display_->isOpen();
        },
        10000));
    // The panel sits in the top right corner, 120 by 22 pixels. trayWindow() recognises it by the
    // height of 22, so the two numbers have to change together.
    session_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                              "--height", "22", "--SetDockType", "false", "--transparent", "false"});
    ASSERT_TRUE(waitUntil([&] { return trayWindow().has_value(); }, 10000))
        << "trayer did not come up: " << dump();
    // Pictures for a person to look at go here, below the directory the test runs in. Some tests
    // also compare the images in memory; the files themselves are not read back.
    QDir().mkpath(QDir::current().filePath("artefacts"));
  }
  void TearDown() override {
    // Reaches the copies that the bus or the login helper started, which the Session does not
    // hold. It runs after a skipped SetUp too, when display_ may still be null, so it must not use
    // the display.
    for (qint64 pid : runningQuenbys()) ::kill(pid_t(pid), SIGTERM);
  }

  // One line per window with instance, title, visibility and geometry, for the failure messages: a
  // wait that ran out then shows what was on the screen instead.
  std::string dump() {
    QStringList lines;
    for (const auto& w : display_->windows())
      lines << QStringLiteral("%1 %2 %3 %4,%5 %6x%7")
                   .arg(w.instance, w.name)
                   .arg(w.viewable)
                   .arg(w.geometry.x())
                   .arg(w.geometry.y())
                   .arg(w.geometry.width())
                   .arg(w.geometry.height());
    return lines.join("\n").toStdString();
  }

  // Empty while trayer has not mapped its panel; SetUp polls it for that reason.
  std::optional<Display::Window> trayWindow() {
    return find(*display_, [](const auto& w) {
      return w.viewable && w.instance == "panel" && w.geometry.height() == 22;
    });
  }
  // Several windows have the instance "quenby". The icon is the visible one that lies wholly
  // within the panel and is at most 40 pixels wide; the popover of 350x675 cannot fit there.
  std::optional<Display::Window> trayIcon() {
    // Qt's tray icon window, embedded in trayer's socket.
    return find(*display_, [this](const auto& w) {
      const auto tray = trayWindow();
      return w.viewable && w.instance == "quenby" && tray && tray->geometry.contains(w.geometry) &&
             w.geometry.width() <= 40;
    });
  }
  // The slot's picture once the tray has painted it: unchanged for a while and holding more than
  // the panel. A busy machine paints late, and a tray may lay its slots out again meanwhile.
  QImage settledSlot(QColor& panel) {
    // The first picture always differs from the null image in `last`, so the timer is started
    // before elapsed() is ever asked.
    QImage last, settled;
    QElapsedTimer unchanged;
    waitUntil(
        [&] {
          const auto tray = trayWindow();
          const auto icon = trayIcon();
          const QImage screen = display_->screenshot();
          // While the tray rearranges its slots either window may be missing for a moment; the
          // attempt is dropped and polling goes on.
          if (!tray || !icon || screen.isNull() || icon->geometry.isEmpty()) return false;
          const QImage slot = screen.copy(icon->geometry);
          // Images of different sizes count as different as well, so a slot that is laid out anew
          // restarts the 300 ms just as a repaint does.
          if (slot != last) {
            last = slot;
            unchanged.start();
            return false;
          }
          if (unchanged.elapsed() < 300) return false;
          // The background is sampled one pixel inside the panel's left edge at half its height.
          // It is handed back to the caller, who needs it to tell ink from panel.
          panel = screen.pixelColor(tray->geometry.left() + 1, tray->geometry.center().y());
          for (int y = 0; y < slot.height(); ++y)
            for (int x = 0; x < slot.width(); ++x)
              if (slot.pixelColor(x, y) != panel) {
                // One pixel other than the background is enough. A slot that is steady but still
                // blank falls through to false, so an icon painted late is waited for.
                settled = slot;
                return true;
              }
          return false;
        },
        30000);
    // Null if no painted picture held still within the 30 seconds; the caller has to check.
    return settled;
  }
  // Recognised by its exact size, which sets it apart from the program's icon, menu and tooltip
  // windows. A change of the popover's size has to be followed here.
  std::optional<Display::Window> popover() {
    return find(*display_, [](const auto& w) {
      return w.viewable && w.instance == "quenby" && w.geometry.size() == QSize(350, 675);
    });
  }

  // dunst on the test's display and bus, showing each notification until it is closed; `global`
  // goes into its [global] section. A closed connection when it did not come up.
  QDBusConnection startDunst(const QTemporaryDir& dir, const QByteArray& global = {}) {
    // Writes dunstrc into the given folder, starts dunst with it and returns once the notification
    // name is taken on the bus. Callers check isConnected(), as each way to fail returns an
    // unconnected QDBusConnection.
    QFile config(dir.filePath("dunstrc"));
    if (!config.open(QIODevice::WriteOnly)) return QDBusConnection(QString());
    // The caller's lines stand before the next section header and so fall into [global]. A timeout
    // of 0 keeps notifications of normal urgency up until something closes them, so the tests can
    // count them without racing an expiry.
    config.write("[global]\n    follow = none\n" + global + "[urgency_normal]\n    timeout = 0\n");
    // Closed before dunst starts, so that the whole text is on disk when dunst reads it.
    config.close();
    session_.start("dunst", {"-config", config.fileName()});
    QDBusConnection bus = session_.connectToSession("desktop");
    if (!waitUntil(
            [&] { return bus.interface()->isServiceRegistered("org.freedesktop.Notifications").value(); },
            8000))
      return QDBusConnection(QString());
    return bus;
  }
  // dunst as above, whose context menu asks its "dmenu" which action to run: the script answers
  // the first line that holds what the test last passed to choose().
  QDBusConnection startDunstWithMenu(const QTemporaryDir& dir) {
    QFile menu(dir.filePath("menu.sh"));
    if (!menu.open(QIODevice::WriteOnly)) return QDBusConnection(QString());
    // The script reads the menu from its standard input, appends it to menu.sh.log for failure
    // messages, and prints the first line that contains the text of the file "choice". That file
    // is read on each run, so choose() has to come before the call that opens the menu.
    menu.write(
        "#!/bin/sh\nlines=$(cat)\nprintf '%s\\n' \"$lines\" >> \"$0.log\"\n"
        "printf '%s\\n' \"$lines\" | grep -m1 -F \"$(cat \"$(dirname \"$0\")/choice\")\"\n");
    menu.close();
    // dunst runs the script as a program, so it needs the execute permission.
    menu.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return startDunst(dir, "    dmenu = " + menu.fileName().toUtf8() + "\n");
  }
  static void choose(const QTemporaryDir& dir, const QByteArray& line) {
    // Replaces the earlier choice. The file is closed, and so written out, when the function
    // returns; a ContextMenuCall right after it sees the new text.
    QFile choice(dir.filePath("choice"));
    ASSERT_TRUE(choice.open(QIODevice::WriteOnly));
    choice.write(line);
  }
  // dunst offers its own control interface under the same name and path as the standard
  // notification service. The call blocks until the answer, and an error comes back as a message
  // whose type the caller can check.
  static QDBusMessage dunstCall(QDBusConnection& bus, const char* method,
                                const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.dunstproject.cmd0", method);
    call.setArguments(arguments);
    return bus.call(call);
  }
  // Reminders in the user's list "Tasks", due at the next whole minute at least 15 s ahead.
  static QString putDueReminders(const QList<QByteArray>& names) {
    // At 12:00:30 the sum is 12:00:45 and the alarm is set for 12:01:00. At 12:00:45 it is
    // 12:01:00, to which a full minute is added, giving 12:02:00. The alarm is thus at most 75
    // seconds away, which the 80 second waits in the tests cover.
    QDateTime due = QDateTime::currentDateTimeUtc().addSecs(15);
    due = due.addSecs(60 - due.time().second());
    const QString tasks = makeReminderList();
    const auto put = [&](const QString& file, const QByteArray& data) {
      QFile out(tasks + "/" + file);
      if (out.open(QIODevice::WriteOnly)) out.write(data);
    };
    put("displayname", "Tasks");
    // File name, UID and title all come from the one name: "milk" gives milk.ics and the summary
    // "Task milk". The tests rely on it to find the file with fileOf() and the line in dunst's
    // menu.
    for (const QByteArray& name : names)
      put(name + ".ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + name +
              "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + due.toString("yyyyMMddTHHmmssZ").toUtf8() +
              "\r\nSUMMARY:Task " + name + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    return tasks;
  }
  // An empty result stands for a file that is missing or cannot be opened, so it can be polled
  // while the program rewrites the item.
  static QByteArray fileOf(const QString& folder, const char* name) {
    QFile file(folder + "/" + name + ".ics");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The ids dunst gave the notifications the program says it shows.
  static QList<qint64> shownServerIds() {
    // Read from the "delivered" list in the program's own state file. A file that does not exist
    // or does not parse gives an empty list, the same as no notification shown.
    QList<qint64> ids;
    QFile file(qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/notifications.json");
    if (file.open(QIODevice::ReadOnly))
      for (const auto& entry : QJsonDocument::fromJson(file.readAll()).object().value("delivered").toArray())
        ids.append(entry.toObject().value("serverId").toInteger());
    return ids;
  }
  // What dunst closed, the latest first (dunstctl history).
  static QList<QVariantMap> historyOf(QDBusConnection& bus) {
    return qdbus_cast<QList<QVariantMap>>(dunstCall(bus, "NotificationListHistory").arguments().value(0));
  }
  QList<QProcess*> runningDunsts() { return session_.processesOf("dunst"); }
  // Reads the property displayedLength. The standard Get call wraps its value in a variant, hence
  // the unpacking through QDBusVariant; a failed call ends up as 0.
  static uint displayedNotifications(QDBusConnection& bus) {
    QDBusMessage get =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.dunstproject.cmd0") << QString("displayedLength");
    return bus.call(get).arguments().value(0).value<QDBusVariant>().variant().toUInt();
  }

  // The order of these members matters. The Session copies the environment when it is built, so
  // what xdg_ and zone_ set has to be in place before; display_ comes last, so its connection is
  // closed before the Session ends Xvfb.
  testsupport::ScopedXdg xdg_;
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  Session session_;
  std::unique_ptr<Display> display_;
};

// Compares the icon in the tray with one drawn here, then checks the two clicks and the hand-over:
// the second process has to end by itself with code 0 while the first logs the link it was given.
TEST_F(EndToEnd, theTrayIconShowsTodayAndAClickTogglesThePopoverASecondStartHandsOverItsLink) {
  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000))
      << "no tray icon; quenby said: " << quenby->readAllStandardError().constData();
  // A condition that never holds turns waitUntil into a plain pause. The other tests use it in the
  // same way.
  waitUntil([] { return false; }, 500);  // let the tray paint the icon

  const Display::Window icon = *trayIcon();
  const QImage before = display_->screenshot();
  before.save(QDir::current().filePath("artefacts/tray.png"));
  const QImage shown = before.copy(icon.geometry);
  shown.save(QDir::current().filePath("artefacts/tray-icon.png"));
  EXPECT_GE(icon.geometry.height(), 16);
  // It is the day icon of today, not of another day, as the tray shows it on its background.
  const QColor panel =
      before.pixelColor(trayWindow()->geometry.left() + 1, trayWindow()->geometry.center().y());
  // Draws what the tray should show for a given day: the icon scaled to the largest square in the
  // slot, centred on the panel's colour. In a slot of 24x22 the side is 22 and the icon starts at
  // (1, 0).
  const auto onPanel = [&](int day) {
    QImage composed(shown.size(), QImage::Format_RGB32);
    composed.fill(panel);
    QPainter painter(&composed);
    // The tray draws the icon as large as fits, centred.
    const int side = qMin(shown.width(), shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect((shown.width() - side) / 2, (shown.height() - side) / 2, side, side),
                      statusdrawing::dayIcon(day, {}));
    return composed;
  };
  const int today = QDate::currentDate().day();
  // The day to compare against must differ from today: normally 18, and 21 on the 18th itself.
  const int otherDay = today == 18 ? 21 : 18;
  onPanel(today).save(QDir::current().filePath("artefacts/tray-icon-expected.png"));
  // The limit is relative because the tray's scaling never matches ours pixel for pixel. The
  // picture has to be less than half as far from today's icon as from the other day's.
  EXPECT_LT(difference(shown, onPanel(today)), 0.5 * difference(shown, onPanel(otherDay)))
      << "today is the " << today;

  display_->click(icon);
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000)) << "a click opens the popover";
  const auto opened = *popover();
  // The panel is at the top edge, so the popover has to begin at or below the icon's last row.
  EXPECT_GE(opened.geometry.top(), icon.geometry.bottom()) << "below the tray icon";
  EXPECT_TRUE(opened.geometry.contains(QPoint(icon.geometry.center().x(), opened.geometry.top() + 1)) ||
              opened.geometry.right() == 1023)
      << "under the icon, kept on the screen";
  waitUntil([] { return false; }, 300);
  display_->screenshot().save(QDir::current().filePath("artefacts/tray-popover.png"));

  display_->click(*trayIcon());
  EXPECT_TRUE(waitUntil([&] { return !popover().has_value(); }, 5000)) << "a second click closes it";

  // The arguments go to the process directly, with no shell between, so the & characters need no
  // quoting.
  QProcess* second = session_.start(QUENBY_PROGRAM, {"qnby:///show?id=abc&type=event&date=1700000000"});
  ASSERT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  QByteArray said;
  EXPECT_TRUE(waitUntil([&] {
    said += quenby->readAllStandardError();
    return said.contains("qnby:///show?id=abc&type=event&date=1700000000");
  })) << said.constData();
  EXPECT_EQ(quenby->state(), QProcess::Running) << "the first one keeps running";
  // Counted through /proc: the second start must not leave a process behind.
  EXPECT_EQ(runningQuenbys().size(), 1);
}

// Here the program is not running when the link arrives, so the first process must open the
// popover itself. The later links go through further starts that hand over to it; each of these is
// expected to end with code 0, even if its link is refused.
TEST_F(EndToEnd, aLinkThatStartsQuenbyOpensThePopoverUnderItsIconAndEveryQnbyLinkOpensIt) {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // No item has the id "nobody"; the popover is expected nevertheless.
  QProcess* quenby = session_.start(QUENBY_PROGRAM, {"qnby:///show?type=event&id=nobody"});
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 15000))
      << "the link opens the popover: " << quenby->readAllStandardError().constData() << dump();
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 5000)) << dump();
  waitUntil([] { return false; }, 300);
  const Display::Window icon = *trayIcon();
  const Display::Window opened = *popover();
  display_->screenshot().save(QDir::current().filePath("artefacts/link-popover.png"));
  EXPECT_GE(opened.geometry.top(), icon.geometry.bottom()) << "below the tray icon: " << dump();
  EXPECT_TRUE(opened.geometry.contains(QPoint(icon.geometry.center().x(), opened.geometry.top() + 1)) ||
              opened.geometry.right() == 1023)
      << "under the icon, kept on the screen: " << dump() << quenby->readAllStandardError().constData();

  // Later links of the scheme that are refused still open the popover, and save nothing.
  const QString tasks = makeReminderList();
  // The contents of all item files in one string. Comparing it before and after shows an added
  // item as well as a changed one.
  const auto saved = [&] {
    QByteArray all;
    QDirIterator files(data + "/quenby/calendars", {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
  };
  // Runs the program once through a shell and returns its exit code with its standard error.
  // QProcess takes arguments as QString, which cannot carry bytes such as 0xff unchanged, so the
  // shell has to build them.
  const auto secondStart = [&](const QList<QByteArray>& arguments) {
    // The shell hands each argument over byte for byte: printf makes the raw bytes of octal
    // escapes; a long argument of plain letters goes as it is.
    QString script = "set --";
    QStringList plain;
    for (const QByteArray& argument : arguments) {
      // Written as octal escapes the 70 KB link would grow fourfold to about 280 KB, and Linux
      // refuses a single argument of more than 128 KB. So it travels as a positional parameter,
      // "$1", outside the script text.
      if (argument.size() > 1000) {
        plain.append(QString::fromLatin1(argument));
        script += QStringLiteral(" \"$%1\"").arg(plain.size());
        continue;
      }
      QString escaped;
      // Three octal digits for each byte: a space becomes \040 and 0xff becomes \377. The cast to
      // uchar keeps bytes above 0x7f positive.
      for (const char byte : argument) escaped += QStringLiteral("\\%1").arg(uchar(byte), 3, 8, QChar('0'));
      script += " \"$(printf '" + escaped + "')\"";
    }
    // `set --` has replaced the shell's parameters with the rebuilt arguments, and "$@" passes
    // them on unsplit. With exec the program takes the shell's place, so the exit code read below
    // is the program's own.
    script += "; exec " QUENBY_PROGRAM " \"$@\"";
    QProcess second;
    second.setProcessEnvironment(session_.environment());
    // The "sh" after the script fills $0, so that the first long argument arrives as $1.
    second.start("/bin/sh", QStringList{"-c", script, "sh"} + plain);
    second.waitForFinished(10000);
    return std::pair{second.exitCode(), second.readAllStandardError()};
  };
  struct Case {
    const char* name;
    QList<QByteArray> arguments;
    // Whether the popover is expected to open after this start.
    bool opens;
  };
  const Case cases[] = {
      {"a raw space", {"qnby:///add?type=reminder&query=Tea at 5"}, true},
      {"a bad escape", {"qnby:///add?type=reminder&query=Tea%ZZ"}, true},
      {"a raw control character", {"qnby:///add?type=reminder&query=Tea\x01"}, true},
      {"raw invalid UTF-8", {"qnby:///add?type=reminder&query=Tea \xff\xfe"}, true},
      {"a first argument of no link", {"--verbose", "qnby:///add?type=reminder&query=Tea"}, false},
  };
  const QByteArray before = saved();
  // Each round begins with the popover open and closes it first, so that an opening can be put
  // down to the link. The end of the round opens it again by a click if the link did not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display_->click(*trayIcon());
    ASSERT_TRUE(waitUntil([&] { return !popover().has_value(); }, 5000));
    const auto [code, said] = secondStart(c.arguments);
    EXPECT_EQ(code, 0) << said.constData();
    // For the case that must not open anything the wait runs its full 1.5 seconds and has to come
    // back false.
    EXPECT_EQ(waitUntil([&] { return popover().has_value(); }, c.opens ? 5000 : 1500), c.opens);
    if (!popover()) display_->click(*trayIcon());
    ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  }
  waitUntil([] { return false; }, 1500);  // time for any save to reach the disk
  EXPECT_EQ(saved(), before) << "nothing refused is saved";

  // A link longer than the hand-over takes is not dropped silently.
  const auto [code, said] = secondStart({"qnby:///add?type=reminder&query=" + QByteArray(70 * 1024, 'a')});
  // The query alone is 70 * 1024 = 71680 bytes, above the 65536 of 64 KB. The process must fail
  // and name the limit.
  EXPECT_NE(code, 0);
  EXPECT_TRUE(said.contains("64 KB")) << said.constData();
}

// Plays the part of the desktop on the session bus: searches through the GNOME interface, runs the
// "preview" action through the KRunner interface, and then looks for the window of the separate
// preview program.
TEST_F(EndToEnd, theRunnersPreviewActionShowsASearchResultInThePreviewProgram) {
  const QString calendar = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars/Home/personal";
  QDir().mkpath(calendar);
  QFile item(calendar + "/dentist.ics");
  ASSERT_TRUE(item.open(QIODevice::WriteOnly));
  // Tomorrow at ten, local time, so the event is still to come at whatever hour the test runs.
  const QDateTime start = QDateTime(QDate::currentDate().addDays(1), QTime(10, 0));
  item.write(
      QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:dentist\r\n"
                     "DTSTAMP:20260101T000000Z\r\nDTSTART:%1\r\nDURATION:PT1H\r\nSUMMARY:Dentist\r\n"
                     "LOCATION:Main St 4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
          .arg(start.toUTC().toString("yyyyMMddTHHmmssZ"))
          .toUtf8());
  item.close();
  writeEvent("haircut", "Haircut", start.addDays(2));

  session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  // The popover's first showing builds the search index.
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  // The second click closes the popover again; the index stays with the running program.
  display_->click(*trayIcon());

  QDBusConnection desktop = session_.connectToSession("desktop");
  QStringList found;
  // The index may not be ready when the popover appears, so the question is repeated until it has
  // an answer.
  ASSERT_TRUE(waitUntil(
      [&] {
        QDBusMessage initial = QDBusMessage::createMethodCall(
            search::DesktopSearch::serviceName, search::DesktopSearch::searchProviderPath,
            "org.gnome.Shell.SearchProvider2", "GetInitialResultSet");
        initial << QStringList{"dentist"};
        found = desktop.call(initial).arguments().value(0).toStringList();
        return !found.isEmpty();
      },
      10000));
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(found[0].startsWith("0.")) << found[0].toStdString();

  QDBusMessage run = QDBusMessage::createMethodCall(
      search::DesktopSearch::serviceName, search::DesktopSearch::runnerPath, "org.kde.krunner1", "Run");
  // The identifier from the search interface is passed on unchanged; both interfaces have to mean
  // the same item by it.
  run << found[0] << QString("preview");
  ASSERT_EQ(desktop.call(run).type(), QDBusMessage::ReplyMessage);
  const auto previewWindow = [&] {
    return find(*display_, [](const auto& w) { return w.viewable && w.name.contains("Preview"); });
  };
  ASSERT_TRUE(waitUntil([&] { return previewWindow().has_value(); }, 10000)) << dump();
  waitUntil([] { return false; }, 800);  // let it paint its form
  const QImage shot = display_->screenshot().copy(previewWindow()->geometry);
  shot.save(QDir::current().filePath("artefacts/preview.png"));
  // A window that has not painted its form shows hardly more than one colour. Looking at every
  // second pixel in both directions is enough to tell.
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 4) << "the preview shows its form";

  // A second preview asked for shows its item in the one that runs.
  QDBusMessage other = QDBusMessage::createMethodCall(
      search::DesktopSearch::serviceName, search::DesktopSearch::searchProviderPath,
      "org.gnome.Shell.SearchProvider2", "GetInitialResultSet");
  other << QStringList{"haircut"};
  const QStringList haircut = desktop.call(other).arguments().value(0).toStringList();
  ASSERT_EQ(haircut.size(), 1);
  // Five requests in quick succession, to see that later starts hand their item to the running
  // preview instead of opening windows of their own.
  for (int i = 0; i < 5; ++i) {
    QDBusMessage again = QDBusMessage::createMethodCall(
        search::DesktopSearch::serviceName, search::DesktopSearch::runnerPath, "org.kde.krunner1", "Run");
    again << haircut[0] << QString("preview");
    ASSERT_EQ(desktop.call(again).type(), QDBusMessage::ReplyMessage);
  }
  QImage second;
  EXPECT_TRUE(waitUntil(
      [&] {
        const auto window = previewWindow();
        if (!window) return false;
        second = display_->screenshot().copy(window->geometry);
        // The sizes are compared first because difference() reads both pictures over the same
        // area. An average above 0.5 per pixel shows that the form has changed.
        return second.size() == shot.size() && difference(second, shot) > 0.5;
      },
      10000))
      << "the running preview shows the new item";
  second.save(QDir::current().filePath("artefacts/preview-second.png"));
  waitUntil([] { return false; }, 1000);  // the later starts have handed over and ended
  EXPECT_EQ(runningProcessesOf(QUENBY_PREVIEW_PROGRAM).size(), 1) << "one preview at a time";

  display_->close(*previewWindow());
  ASSERT_TRUE(waitUntil([&] { return !previewWindow().has_value(); }, 5000)) << "closing ends it";

  // The preview program alone, with an identifier of nothing: it says so and fails.
  QProcess* unknown = session_.start(QUENBY_PREVIEW_PROGRAM, {"0.nobody.1.0"});
  QByteArray said;
  EXPECT_TRUE(waitUntil([&] {
    said += unknown->readAllStandardError();
    return said.contains("not found");
  })) << said.constData();
  ASSERT_TRUE(waitUntil([&] { return previewWindow().has_value(); }, 10000));
  display_->close(*previewWindow());
  ASSERT_TRUE(unknown->waitForFinished(5000));
  // The window for an unknown item still opens and is closed normally. The exit has to be a
  // regular one with code 1, which tells the failed lookup from a crash.
  EXPECT_EQ(unknown->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(unknown->exitCode(), 1);
}

// Stops the program between the questions, so that each of the three, a search, a match and an
// activation, has to start it through the bus and still get its answer from that one call.
TEST_F(EndToEnd, aSearchThatStartsQuenbyThroughDBusActivationFindsAndOpensItsItemAndALinkAddsOne) {
  // One upcoming item in the store; the program indexes it from its start on.
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  writeEvent("dentist", "Dentist", QDateTime::currentDateTime().addDays(1));
  // And a reminder list for the item the link adds.
  const QString tasks = makeReminderList();

  // The service file cmake --install writes, read by the session bus; what the program says
  // goes to a file of the test's.
  const QString said = data + "/quenby-said.txt";
  // The session bus looks for service files below XDG_DATA_HOME in dbus-1/services.
  QDir().mkpath(data + "/dbus-1/services");
  QFile service(data + "/dbus-1/services/org.quenby.Quenby.service");
  ASSERT_TRUE(service.open(QIODevice::WriteOnly));
  // exec makes the program take the shell's place, so runningQuenbys() finds it by its path and
  // SIGTERM reaches it directly. Appending with 2>> keeps what the earlier runs said.
  service.write("[D-BUS Service]\nName=org.quenby.Quenby\nExec=/bin/sh -c 'exec " QUENBY_PROGRAM " 2>>" +
                said.toUtf8() + "'\n");
  service.close();
  QDBusConnection desktop = session_.connectToSession("desktop");
  // The bus was already running when the service file was written, so it is told to read its
  // service folders again.
  desktop.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "ReloadConfig"));
  // What a desktop hands its bus for the programs it starts.
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QMap<QString, QString> activation;
  // The bus was started before the Session had put its environment together, so programs it starts
  // would not know the test's display. These variables are handed over by name.
  for (const char* name :
       {"DISPLAY", "QT_QPA_PLATFORM", "DBUS_SYSTEM_BUS_ADDRESS", "NO_AT_BRIDGE", "QT_LOGGING_RULES"})
    activation.insert(name, session_.environment().value(name));
  QDBusMessage update = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "UpdateActivationEnvironment");
  update << QVariant::fromValue(activation);
  ASSERT_EQ(desktop.call(update).type(), QDBusMessage::ReplyMessage);
  // Waits for both the process and its name on the bus to go. While the name is still registered,
  // the next call would be sent to the program that is ending instead of starting a new one.
  const auto stopQuenby = [&] {
    for (qint64 pid : runningQuenbys()) ::kill(pid_t(pid), SIGTERM);
    // Gone once the bus has let its name go too.
    return waitUntil(
        [&] {
          return runningQuenbys().isEmpty() &&
                 !desktop.interface()->isServiceRegistered(search::DesktopSearch::serviceName).value();
        },
        10000);
  };
  const auto call = [&](const char* path, const char* interface, const char* method,
                        const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(search::DesktopSearch::serviceName, path, interface, method);
    message.setArguments(arguments);
    // The call blocks while the bus starts the program and the program gets ready to answer, which
    // is why it is given 25 seconds.
    return desktop.call(message, QDBus::Block, 25000);
  };

  // GNOME Shell's first question of a search starts the program, on its first run: asked once.
  ASSERT_TRUE(runningQuenbys().isEmpty());
  const QDBusMessage results =
      call(search::DesktopSearch::searchProviderPath, "org.gnome.Shell.SearchProvider2",
           "GetInitialResultSet", {QStringList{"dentist"}});
  ASSERT_EQ(results.type(), QDBusMessage::ReplyMessage) << results.errorMessage().toStdString();
  const QStringList found = results.arguments().value(0).toStringList();
  ASSERT_EQ(found.size(), 1) << "the first search finds the item";
  EXPECT_EQ(runningQuenbys().size(), 1) << "the bus started it";
  // Kept across the restarts below: the identifier must mean the same item in a later run, both in
  // a match and when a result is activated.
  const QString dentist = found.first();

  // KRunner's first question, of a later start that finds the index of this one.
  ASSERT_TRUE(stopQuenby());
  const QDBusMessage matches =
      call(search::DesktopSearch::runnerPath, "org.kde.krunner1", "Match", {QString("dentist")});
  const auto saidText = [&] {
    QFile file(said);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  ASSERT_EQ(matches.type(), QDBusMessage::ReplyMessage)
      << matches.errorMessage().toStdString() << saidText().constData();
  QStringList matchedIds;
  for (const testsupport::RunnerMatch& match : testsupport::runnerMatches(matches))
    matchedIds.append(match.id);
  EXPECT_EQ(matchedIds, QStringList{dentist}) << "the first match finds the item";

  // A result activated while the program does not run starts it and opens the item.
  ASSERT_TRUE(stopQuenby());
  const QDBusMessage activated =
      call(search::DesktopSearch::searchProviderPath, "org.gnome.Shell.SearchProvider2", "ActivateResult",
           {dentist, QStringList{"dentist"}, uint(0)});
  ASSERT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 10000))
      << "activating a result opens the popover";
  EXPECT_TRUE(waitUntil([&] { return saidText().contains("Opening the event"); }, 15000))
      << saidText().constData();

  // A link from elsewhere adds a reminder at once, through a second start.
  QProcess* second =
      session_.start(QUENBY_PROGRAM, {"qnby:///add?type=reminder&query=Buy%20paint%20%26%20brushes"});
  ASSERT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(second->exitCode(), 0);
  const QString root = data + "/quenby/calendars";
  // Searches all calendar folders, so the test does not prescribe in which list the reminder
  // lands.
  const auto saved = [&] {
    QDirIterator files(root, {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains("SUMMARY:Buy paint & brushes"))
        return true;
    }
    return false;
  };
  EXPECT_TRUE(waitUntil(saved, 10000));
  EXPECT_EQ(runningQuenbys().size(), 1);
}

// Three alarms come up in dunst and each is answered in another way. The number shown falls from 3
// to 2 to 1, so each step can be checked before the next begins.
TEST_F(EndToEnd, alarmNotificationsAreAnsweredThroughDunstCompleteSnoozeAndAClick) {
  if (QStandardPaths::findExecutable("dunst").isEmpty()) GTEST_SKIP() << "dunst is needed";
  QTemporaryDir dir;
  QDBusConnection desktop = startDunstWithMenu(dir);
  ASSERT_TRUE(desktop.isConnected()) << "dunst did not take the notification service";
  const auto dunst = [&](const char* method, const QVariantList& arguments = {}) {
    return dunstCall(desktop, method, arguments);
  };
  const auto displayed = [&] { return displayedNotifications(desktop); };
  // Written before the program starts, so the reminders are in the store from the beginning. The
  // alarm is more than 15 seconds away, which leaves time for the start and the popover.
  const QString tasks = putDueReminders({"milk", "paint", "call"});

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  // The popover's first showing schedules the alarms.
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return !popover().has_value(); }, 5000));
  // The reminders ring up to 75 seconds after they were written, and all three at the same minute.
  ASSERT_TRUE(waitUntil([&] { return displayed() == 3; }, 80000))
      << "the alarms were shown by dunst: " << quenby->readAllStandardError().constData();

  // dunst lists an action as "#" and its label, followed by the summary in brackets. The summary
  // is part of the choice because each of the three notifications offers the same labels.
  choose(dir, "#Complete (Task milk)");
  ASSERT_EQ(dunst("ContextMenuCall").type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(waitUntil([&] { return fileOf(tasks, "milk").contains("STATUS:COMPLETED"); }, 10000))
      << fileOf(tasks, "milk").constData();
  // What the menu script was offered, for the failure message: it shows whether the line looked
  // for was in the menu at all.
  const auto menuLog = [&] {
    QFile log(dir.filePath("menu.sh.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  };
  EXPECT_TRUE(waitUntil([&] { return displayed() == 2; }, 5000))
      << "a completed reminder's alarm goes: " << displayed() << " shown, menu " << menuLog().constData();
  EXPECT_FALSE(popover().has_value()) << "completing opens nothing";

  // A snooze is a new request five minutes on, with the item's identifier kept.
  choose(dir, "#Snooze 5 Minutes (Task paint)");
  const QDateTime snoozed = QDateTime::currentDateTimeUtc();
  ASSERT_EQ(dunst("ContextMenuCall").type(), QDBusMessage::ReplyMessage);
  const QString state = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/notifications.json";
  // Finds the snoozed alarm among the pending requests of the state file by the "snooze" mark in
  // its user info. Empty while the file cannot be read or holds no such request.
  const auto snoozedRequest = [&]() -> std::optional<notifications::Request> {
    QFile file(state);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const auto& entry : QJsonDocument::fromJson(file.readAll()).object().value("pending").toArray()) {
      const auto request = notifications::requestFromJson(entry.toObject().value("request").toObject());
      if (request && request->content.userInfo.value("snooze").toBool()) return request;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return snoozedRequest().has_value(); }, 10000));
  // Five minutes are 300 seconds, counted from the moment of the snooze.
  EXPECT_EQ(snoozedRequest()->trigger, notifications::Trigger::timeInterval(300));
  EXPECT_EQ(snoozedRequest()->content.title, "Task paint");
  EXPECT_TRUE(waitUntil([&] { return displayed() == 1; }, 5000));
  // Makes sure that the checks above were done long before the 300 seconds were over, so the count
  // of 1 cannot include the snoozed alarm ringing again.
  EXPECT_LT(snoozed.secsTo(QDateTime::currentDateTimeUtc()), 20);

  // A click on the last one opens the popover on it.
  ASSERT_EQ(dunst("NotificationAction", {uint(0)}).type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000)) << "a click opens the popover";
}

// While quenby is stopped, the user closes one of two alarms in dunst: the next run shows the
// other once more, answerable, and not the closed one.
TEST_F(EndToEnd, anAlarmLeftOnScreenAcrossARestartIsShownOnceAndAnsweredAndAClosedOneStaysClosed) {
  if (QStandardPaths::findExecutable("dunst").isEmpty()) GTEST_SKIP() << "dunst is needed";
  QTemporaryDir dir;
  QDBusConnection desktop = startDunstWithMenu(dir);
  ASSERT_TRUE(desktop.isConnected()) << "dunst did not take the notification service";
  const QString tasks = putDueReminders({"milk", "tea"});

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return displayedNotifications(desktop) == 2; }, 80000))
      << "the alarms were shown: " << quenby->readAllStandardError().constData();
  // The state file may be written a little after the notifications appear, so the ids are waited
  // for before they are noted.
  ASSERT_TRUE(waitUntil([&] { return shownServerIds().size() == 2; }));
  const QList<qint64> before = shownServerIds();

  quenby->terminate();
  ASSERT_TRUE(quenby->waitForFinished(5000));
  // dunstctl closes one notification. It runs in the Session's environment and therefore talks to
  // the dunst on the private bus.
  QProcess* dunstctl = session_.start("dunstctl", {"close"});
  ASSERT_TRUE(dunstctl->waitForFinished(5000));
  ASSERT_TRUE(waitUntil([&] { return displayedNotifications(desktop) == 1; }, 5000)) << "dunstctl closed one";
  const QVariantMap closed = historyOf(desktop).value(0);
  // Which of the two dunst closes is not laid down, so it is read from the history. If the latest
  // entry there is "Task milk", the one still shown is "tea", and the other way round.
  const QString kept = closed.value("summary").toString() == "Task milk" ? "tea" : "milk";

  QProcess* again = session_.start(QUENBY_PROGRAM, {});
  // An id that was not there before proves that the alarm was shown anew, since a record merely
  // carried over would keep its old id.
  ASSERT_TRUE(waitUntil(
      [&] { return shownServerIds().size() == 1 && !before.contains(shownServerIds().first()); }, 15000))
      << "the new run shows the one left again: " << again->readAllStandardError().constData();
  // Time for a second showing, or for the closed alarm, to turn up; only then does the count below
  // mean something.
  waitUntil([] { return false; }, 1500);
  EXPECT_EQ(displayedNotifications(desktop), 1u) << "once, and the closed one not again";
  EXPECT_EQ(shownServerIds().size(), 1);

  choose(dir, "#Complete (Task " + kept.toUtf8() + ")");
  ASSERT_EQ(dunstCall(desktop, "ContextMenuCall").type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(waitUntil([&] { return fileOf(tasks, kept.toUtf8()).contains("STATUS:COMPLETED"); }, 10000))
      << fileOf(tasks, kept.toUtf8()).constData() << again->readAllStandardError().constData();
  EXPECT_TRUE(waitUntil([&] { return displayedNotifications(desktop) == 0; }, 5000));
  EXPECT_TRUE(waitUntil([&] { return shownServerIds().isEmpty(); }, 5000)) << "no entry is left behind";
  EXPECT_FALSE(fileOf(tasks, kept == "milk" ? "tea" : "milk").contains("STATUS:COMPLETED"));
}

// A notification server started again while quenby is stopped hands out the same ids afresh:
// the next run must not take another program's notification for its alarm and close it.
TEST_F(EndToEnd, aRestartAfterTheNotificationServerRestartedClosesNoOtherProgramsNotification) {
  if (QStandardPaths::findExecutable("dunst").isEmpty()) GTEST_SKIP() << "dunst is needed";
  QTemporaryDir dir;
  QDBusConnection desktop = startDunst(dir);
  ASSERT_TRUE(desktop.isConnected()) << "dunst did not take the notification service";
  putDueReminders({"milk"});
  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return shownServerIds().size() == 1; }, 80000))
      << "the alarm was shown: " << quenby->readAllStandardError().constData();
  const qint64 alarmId = shownServerIds().first();
  quenby->terminate();
  ASSERT_TRUE(quenby->waitForFinished(5000));

  // Each dunst must have ended before the next one starts, so that the name of the notification
  // service is free again.
  for (QProcess* dunst : runningDunsts()) {
    dunst->terminate();
    ASSERT_TRUE(dunst->waitForFinished(5000));
  }
  ASSERT_TRUE(startDunst(dir).isConnected()) << "dunst came back";
  QDBusMessage notify =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify");
  // The arguments in order: program, id to replace (0 for none), icon, summary, body, actions,
  // hints and timeout. With -1 the server's own timeout applies, which the configuration sets to
  // none.
  notify << QString("another program") << uint(0) << QString() << QString("Their message") << QString()
         << QStringList() << QVariantMap() << int(-1);
  const QDBusMessage reply = desktop.call(notify);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // The premise of the test. If the ids differed, the program could not mistake the one for the
  // other and the checks below would prove nothing.
  EXPECT_EQ(qint64(reply.arguments().value(0).toUInt()), alarmId) << "the fresh server gave the same id";

  QProcess* again = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  ASSERT_TRUE(waitUntil([&] { return shownServerIds().isEmpty(); }, 10000))
      << "the record of the gone server is dropped: " << again->readAllStandardError().constData();
  waitUntil([] { return false; }, 1500);
  EXPECT_EQ(displayedNotifications(desktop), 1u) << "the other program's notification is still shown";
  // A notification that was closed would be in the history, so an empty one confirms what the
  // count says.
  EXPECT_TRUE(historyOf(desktop).isEmpty()) << "nothing was closed";
}

// Follows the popover through the line it logs for each distribution, which holds the number of
// records and the title of the period.
TEST_F(EndToEnd, theTrayOpensThePopoverOnTheUsersCalendarAndFollowsItsChanges) {
  // A few hundred items around today, as another vdir client writes them.
  const QDateTime today(QDate::currentDate(), QTime(9, 0));
  // Spreads the items from 60 days back to 59 days ahead, two or three a day, starting between
  // 09:00 and 16:00. Item 125 has 125 % 120 = 5, so 55 days back, and 125 % 8 = 5, so 14:00.
  for (int i = 0; i < 300; ++i)
    writeEvent(QStringLiteral("item%1").arg(i), QStringLiteral("Item %1").arg(i),
               today.addDays(i % 120 - 60).addSecs(3600 * (i % 8)));

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  QByteArray said;
  const auto lastCount = [&] { return lastShownCount(*quenby, said); };
  const auto lastTitle = [&] {
    // Called for its side effect: it moves the program's new output into `said`, which is then
    // searched for the title.
    lastCount();
    auto matches = QRegularExpression("records of \"([^\"]*)\"").globalMatch(QString::fromUtf8(said));
    QString title;
    while (matches.hasNext()) title = matches.next().captured(1);
    return title;
  };
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return !lastTitle().isEmpty(); }, 10000)) << said.constData();
  // The layout of the first start shows this week or this month.
  const QString period = lastTitle();
  EXPECT_TRUE(period.contains(QString::number(QDate::currentDate().year()))) << period.toStdString();
  const int shownAtFirst = lastCount();
  EXPECT_GT(shownAtFirst, 20) << said.constData();
  waitUntil([] { return false; }, 500);
  const QImage shown = display_->screenshot();
  shown.save(QDir::current().filePath("artefacts/popover-calendar.png"));
  // The list under the period shows items, so the popover is not a flat colour.
  const QImage body = shown.copy(popover()->geometry.adjusted(10, 100, -10, -10));
  QSet<QRgb> colours;
  for (int y = 0; y < body.height(); y += 3)
    for (int x = 0; x < body.width(); x += 3) colours.insert(body.pixel(x, y));
  EXPECT_GT(colours.size(), 8) << "the popover shows items";

  // Next and previous: the arrows at the two ends of the toolbar's second row.
  const Display::Window window = *popover();
  // Forgets the earlier lines, so that lastTitle() stays empty until the popover logs a new
  // period.
  said.clear();
  display_->clickAt(window, QPoint(window.geometry.width() - 22, 44));
  EXPECT_TRUE(waitUntil([&] { return !lastTitle().isEmpty() && lastTitle() != period; }, 10000))
      << said.constData();
  said.clear();
  display_->clickAt(window, QPoint(22, 44));
  // One step forward and one back must lead to the very same title.
  EXPECT_TRUE(waitUntil([&] { return lastTitle() == period; }, 10000)) << said.constData();

  // Another program adds an item while the popover is open.
  said.clear();
  writeEvent("added", "Added elsewhere", today.addSecs(7200));
  // The new event starts today at 11:00, two hours after nine, so it lies in the period shown and
  // raises the count by exactly one.
  EXPECT_TRUE(waitUntil([&] { return lastCount() == shownAtFirst + 1; }, 10000)) << said.constData();

  display_->click(*trayIcon());
  EXPECT_TRUE(waitUntil([&] { return !popover().has_value(); }, 5000)) << "a second click closes it";
}

// Edits a title the way a user does, with clicks and keys at fixed places of the page, and then
// checks the file, the properties that the edit did not touch, and the list.
TEST_F(EndToEnd, aClickOnAnEventsRowOpensItsPageAndAnEditedTitleIsSavedToTheFileAndTheList) {
  const QString calendar = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars/Home/personal";
  QDir().mkpath(calendar);
  const auto writeFile = [](const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  };
  // A colour found nowhere else on the popover marks the event's row.
  writeFile(calendar + "/color", "#FF00FF");
  writeFile(calendar + "/displayname", "Personal");
  const QString day = QDate::currentDate().toString("yyyyMMdd");
  // Noon in the zone the fixture sets, so the event falls on today. The X- property belongs to no
  // field of the page; it is there to show that saving keeps what other programs wrote.
  writeFile(calendar + "/planning.ics",
            ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:planning\r\n"
             "DTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" +
             day +
             "T120000\r\nDURATION:PT1H\r\nSUMMARY:Planning\r\nDESCRIPTION:Agenda first\r\n"
             "X-OTHER-CLIENT:kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                .toUtf8());

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  QByteArray said;
  const auto saw = [&](const QByteArray& text) {
    said += quenby->readAllStandardError();
    return said.contains(text);
  };
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return saw("records of"); }, 10000)) << said.constData();
  const Display::Window window = *popover();

  // The row: the lowest run of the calendar's colour in the popover, the day list under the month.
  const auto openRow = [&] {
    const QImage shown = display_->screenshot().copy(window.geometry);
    for (int y = shown.height() - 1; y > shown.height() / 2; --y)
      for (int x = 0; x < shown.width(); ++x) {
        const QColor pixel = shown.pixelColor(x, y);
        if (pixel.red() > 230 && pixel.green() < 30 && pixel.blue() > 230) {
          display_->clickAt(window, QPoint(shown.width() / 2, y));
          return true;
        }
      }
    // Reached when no row was found; the picture shows what the popover looked like instead.
    shown.save(QDir::current().filePath("artefacts/event-page-no-row.png"));
    return false;
  };
  waitUntil([] { return false; }, 500);
  ASSERT_TRUE(openRow()) << "the event's row shows";
  ASSERT_TRUE(waitUntil([&] { return saw("event page of \"Planning\" notes \"Agenda first\""); }, 5000))
      << said.constData();
  waitUntil([] { return false; }, 500);  // the page slides in
  const QImage page = display_->screenshot();
  page.save(QDir::current().filePath("artefacts/event-page.png"));

  // The title row stands under the page's bar of 40 points; the page fills the popover's content.
  const QImage inside = page.copy(window.geometry);
  int top = 0;  // the page's top: the first row from the top whose middle is the bar's colour
  for (int y = 0; y < inside.height() / 2 && !top; ++y)
    if (inside.pixelColor(inside.width() / 2, y) == QColor(249, 250, 250) &&
        inside.pixelColor(4, y) == QColor(249, 250, 250))
      top = y;
  // 57 is the bar's 40 plus 17, a point within the title row below it.
  display_->clickAt(window, QPoint(window.geometry.width() / 2, top + 57));
  waitUntil([] { return false; }, 200);
  display_->key(window, 0xff57);                              // End
  // "Planning" has eight letters. With the cursor put at the end, eight steps back empty the
  // field.
  for (int i = 0; i < 8; ++i) display_->key(window, 0xff08);  // BackSpace
  display_->type(window, "replanned");
  waitUntil([] { return false; }, 300);
  display_->screenshot().save(QDir::current().filePath("artefacts/event-page-edited.png"));
  // The bar is 40 high, so 20 below its top is its middle; the button is at the right end.
  display_->clickAt(window, QPoint(window.geometry.width() - 40, top + 20));  // Update

  // Declared outside the wait, so that the checks below look at the same contents that held the
  // new title.
  QByteArray stored;
  EXPECT_TRUE(waitUntil(
      [&] {
        QFile file(calendar + "/planning.ics");
        stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return stored.contains("SUMMARY:replanned");
      },
      5000))
      << stored.constData() << said.constData();
  EXPECT_TRUE(stored.contains("X-OTHER-CLIENT:kept")) << stored.constData();
  EXPECT_TRUE(stored.contains("DESCRIPTION:Agenda first")) << stored.constData();

  // The list's row now opens the page of the new title.
  waitUntil([] { return false; }, 800);
  // Drops the earlier output, so the message waited for has to come from this second click.
  said.clear();
  ASSERT_TRUE(openRow());
  EXPECT_TRUE(waitUntil([&] { return saw("event page of \"replanned\""); }, 5000)) << said.constData();
}

// Another program rewrites a file and the user clicks the tray a moment later, while the List
// layout still loads its many past items: the popover keeps following the store.
TEST_F(EndToEnd, aClickWhileTheListLoadsItsPastItemsLeavesThePopoverFollowingTheStore) {
  const QDateTime today(QDate::currentDate(), QTime(9, 0));
  // About 55 items a day over the last 360 days, from 09:00 to 18:59. Item 725 has 725 % 360 = 5,
  // so 6 days back, and 725 % 600 = 125, so 11:05.
  for (int i = 0; i < 20000; ++i)
    writeEvent(QStringLiteral("past%1").arg(i), QStringLiteral("Past %1").arg(i),
               today.addDays(-1 - i % 360).addSecs(60 * (i % 600)));
  for (int i = 0; i < 10; ++i)
    writeEvent(QStringLiteral("next%1").arg(i), QStringLiteral("Next %1").arg(i), today.addDays(1 + i));
  // The List layout, as the user left it.
  foundation::UserDefaults::resetForTesting();
  foundation::UserDefaults& settings = foundation::UserDefaults::suite(PlistManager::kSuiteName);
  settings.set(qint64(5), "viewMode");
  settings.set(true, "weekAgendaUpdate");
  // The program is another process and sees just what has reached the disk, so the settings must
  // be written out before it starts.
  ASSERT_TRUE(settings.synchronize());
  foundation::UserDefaults::resetForTesting();

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 30000)) << dump();
  QByteArray said;
  const auto lastCount = [&] { return lastShownCount(*quenby, said); };
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  // -1 means that no distribution has been logged yet; 0 or more is the first one.
  ASSERT_TRUE(waitUntil([&] { return lastCount() >= 0; }, 20000)) << said.constData();
  const int shownAtFirst = lastCount();

  for (int round = 0; round < 4; ++round) {
    display_->click(*trayIcon());
    ASSERT_TRUE(waitUntil([&] { return !popover().has_value(); }, 5000));
    waitUntil([] { return false; }, 500);
    // Item 7 was 8 days back already and keeps its file, so the rewrite changes its title and time
    // but not the number of items. The count noted at first stays valid.
    writeEvent("past7", QStringLiteral("Past 7 again %1").arg(round), today.addDays(-8));
    // The gaps are 10, 25, 40 and 55 ms, so that the click meets the reload at different stages.
    waitUntil([] { return false; }, 10 + 15 * round);
    display_->click(*trayIcon());
    ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
    waitUntil([] { return false; }, 1500);
  }
  said.clear();
  writeEvent("added", "Added elsewhere", today.addDays(3));
  EXPECT_TRUE(waitUntil([&] { return lastCount() == shownAtFirst + 1; }, 20000))
      << "the store is still followed: " << said.constData();
}

// The user never clicks the icon. A reminder and an event in the store at the start, and an
// event another program writes afterwards, ring at their alarm's minute all the same.
TEST_F(EndToEnd, alarmsRingWithoutThePopoverEverOpening) {
  if (QStandardPaths::findExecutable("dunst").isEmpty()) GTEST_SKIP() << "dunst is needed";
  QTemporaryDir dir;
  QDBusConnection bus = startDunst(dir);
  ASSERT_TRUE(bus.isConnected()) << "dunst did not take the notification service";
  const auto shown = [&] { return displayedNotifications(bus); };

  // The first whole minute at least 40 s ahead: time enough to start and to write the third item.
  const qint64 alarm = (QDateTime::currentSecsSinceEpoch() + 40 + 59) / 60 * 60;
  const QString stamp = QDateTime::fromSecsSinceEpoch(alarm, QTimeZone::utc()).toString("yyyyMMddTHHmmssZ");
  // The items themselves start or fall due ten minutes after the alarm. A notification at the
  // alarm's minute can thus only stem from the VALARM and not from the item's own time.
  const QString later =
      QDateTime::fromSecsSinceEpoch(alarm + 600, QTimeZone::utc()).toString("yyyyMMddTHHmmssZ");
  const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars/Home";
  const auto write = [&](const QString& folder, const QString& uid, const QString& component) {
    QDir().mkpath(root + "/" + folder);
    QFile file(root + "/" + folder + "/" + uid + ".ics");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + component + "END:VCALENDAR\r\n")
                   .toUtf8());
  };
  // An absolute trigger, the same for all three items, so they are to ring together.
  const QString valarm =
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:" + stamp +
      "\r\nEND:VALARM\r\n";
  const auto event = [&](const QString& uid, const QString& title) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + later +
           "\r\nDURATION:PT1H\r\nSUMMARY:" + title + "\r\n" + valarm + "END:VEVENT\r\n";
  };
  makeReminderList();
  write("tasks", "call",
        "BEGIN:VTODO\r\nUID:call\r\nDTSTAMP:20260101T000000Z\r\nDUE:" + later +
            "\r\nSUMMARY:Call the garage\r\n" + valarm + "END:VTODO\r\n");
  write("personal", "standup", event("standup", "Standup"));

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  // Written while the program runs: this one has to be picked up from the change in the store.
  write("personal", "synced", event("synced", "Synced from the phone"));

  // Milliseconds until three seconds before the alarm. Were the start so slow that this is not
  // positive, the check for silence would come too late, so the test stops there.
  const qint64 early = (alarm - 3 - QDateTime::currentSecsSinceEpoch()) * 1000;
  ASSERT_GT(early, 0) << "started too slowly for the alarm's minute";
  waitUntil([] { return false; }, int(early));
  EXPECT_EQ(shown(), 0u) << "nothing before its time";
  // Counted from three seconds before the alarm, the wait ends about 22 seconds after it.
  EXPECT_TRUE(waitUntil([&] { return shown() == 3u; }, 25000))
      << shown() << " shown; quenby said: " << quenby->readAllStandardError().constData();
  EXPECT_FALSE(popover().has_value()) << "the popover was never opened";
}

// Takes the command from the entry's file, as a desktop does at login, and runs it twice: the
// first run has to start quenby, the second has to leave the running one alone.
TEST_F(EndToEnd, theAutostartEntryStartsQuenbyOnceThroughTheLoginHelper) {
  login::AutostartEntry entry("quenby-mini", QUENBY_MINI_PROGRAM);
  ASSERT_TRUE(entry.setEnabled(true));
  QFile file(entry.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The multiline option lets ^ and $ match at each line, so the value is taken from the Exec line
  // alone.
  const QString exec = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption)
                           .match(file.readAll())
                           .captured(1);
  ASSERT_EQ(exec, QUENBY_MINI_PROGRAM);

  // Started without pipes, because the helper ends while the quenby it started lives on with the
  // same output.
  QProcess* helper = session_.start(exec, {}, true);
  ASSERT_TRUE(helper->waitForFinished(5000));
  EXPECT_EQ(helper->exitCode(), 0);
  // The new process is a child of the helper and not of the Session, so it is looked up in /proc.
  ASSERT_TRUE(waitUntil([] { return runningQuenbys().size() == 1; }, 5000)) << "the helper starts quenby";
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << "as a tray program: " << dump();

  QProcess* again = session_.start(exec, {}, true);
  ASSERT_TRUE(again->waitForFinished(5000));
  EXPECT_EQ(again->exitCode(), 0);
  waitUntil([] { return false; }, 1000);
  EXPECT_EQ(runningQuenbys().size(), 1) << "not while one runs";

  ASSERT_TRUE(entry.setEnabled(false));
  EXPECT_FALSE(QFile::exists(entry.filePath()));
}

// Recognises the page by the line the program logs when it opens, with title and notes, since the
// picture alone would not tell which reminder it shows.
TEST_F(EndToEnd, aClickOnAReminderRowOpensItsPageWithItsTitleAndNotes) {
  // A reminder due today in the user's list; the first start shows the month with the day's list.
  const QString data = makeReminderList();
  const auto write = [](const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write(data + "/displayname", "Tasks");
  // Eleven at night, local time, so the reminder belongs to today's list.
  const QDateTime due(QDate::currentDate(), QTime(23, 0));
  write(data + "/plumber.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:plumber\r\n"
        "DTSTAMP:20260101T000000Z\r\nDUE:" +
            due.toUTC().toString("yyyyMMddTHHmmssZ").toUtf8() +
            "\r\nSUMMARY:Ring the plumber\r\nDESCRIPTION:About the boiler\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");

  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  QByteArray said;
  const auto hasSaid = [&](const QByteArray& text) {
    said += quenby->readAllStandardError();
    return said.contains(text);
  };
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return hasSaid("showing"); }, 10000)) << said.constData();
  waitUntil([] { return false; }, 500);
  display_->screenshot().save(QDir::current().filePath("artefacts/reminder-list.png"));

  // The day's rows lie under the month; a click in a row's middle opens it (its box is at the left).
  const QByteArray page = "reminder page of \"Ring the plumber\" with notes \"About the boiler\"";
  const Display::Window window = *popover();
  // Where the row lies depends on the month's height, so the clicks go down in steps of 16 pixels
  // from 350 to 590, at most 16 of them, and stop as soon as the page is reported.
  for (int y = 350; y < 600 && !hasSaid(page); y += 16) {
    display_->clickAt(window, QPoint(window.geometry.width() / 2, y));
    waitUntil([&] { return hasSaid(page); }, 400);
  }
  EXPECT_TRUE(hasSaid(page)) << said.constData();
  waitUntil([] { return false; }, 800);
  display_->screenshot().save(QDir::current().filePath("artefacts/reminder-page.png"));
  EXPECT_TRUE(QFile(data + "/plumber.ics").open(QIODevice::ReadOnly)) << "opening changes nothing";
}

// Opens the menu by a click and walks it by keys, then checks the panes from the log and the
// calendars listed in the fifth of them.
TEST_F(EndToEnd, preferencesInThePopoversMenuOpensTheWindowWithItsEightPanes) {
  // Two accounts whose calendars have names of their own, as another vdir client writes them.
  const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/quenby/calendars";
  // Makes one calendar folder below its account: "Home/family" is the calendar family in Home. The
  // marker says whether it holds events or reminders, and displayname gives the name that the pane
  // must show.
  const auto folder = [&](const QString& path, const QByteArray& name, const QByteArray& entities) {
    QDir().mkpath(root + "/" + path);
    for (const auto& [file, text] : {std::pair<QString, QByteArray>{"displayname", name},
                                     {".quenby-calendar", "entities=" + entities + "\n"}}) {
      QFile out(root + "/" + path + "/" + file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(text);
    }
  };
  folder("Home/family", "Family", "events");
  folder("Home/chores", "Chores", "reminders");
  folder("Office/projects", "Projects", "events");
  QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
  ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000)) << dump();
  QByteArray said;
  // The panes have to be logged in exactly this order, as the text is compared as a whole.
  const QByteArray panes =
      "preferences window with the panes General, View, Appearance, Edit, Calendars, Menu Item, Attachments, "
      "About";
  const auto hasSaid = [&](const QByteArray& text) {
    said += quenby->readAllStandardError();
    return said.contains(text);
  };
  display_->click(*trayIcon());
  ASSERT_TRUE(waitUntil([&] { return popover().has_value(); }, 5000));
  waitUntil([] { return false; }, 500);
  const Display::Window window = *popover();
  // The menu button is the first of the toolbar's top row.
  display_->clickAt(window, QPoint(16, 14));
  // The menu is a window of its own. Its height sets it apart from the tray icon, its id from the
  // popover and its width from the preferences window.
  const auto menu = [&] {
    return find(*display_, [&](const auto& w) {
      return w.viewable && w.instance == "quenby" && w.id != window.id && w.geometry.height() > 150 &&
             w.geometry.width() < 400;
    });
  };
  ASSERT_TRUE(waitUntil([&] { return menu().has_value(); }, 5000)) << "the menu opens: " << dump();
  display_->screenshot().save(QDir::current().filePath("artefacts/popover-menu.png"));
  // From the bottom: Quit, then Preferences….
  for (xcb_keysym_t key : {0xff52u /* Up */, 0xff52u, 0xff0du /* Return */}) {
    display_->pressKey(*menu(), key);
    waitUntil([] { return false; }, 150);
  }
  const auto preferences = [&] {
    return find(*display_, [](const auto& w) { return w.viewable && w.name == "Preferences"; });
  };
  ASSERT_TRUE(waitUntil([&] { return preferences().has_value(); }, 5000)) << said.constData() << dump();
  EXPECT_TRUE(waitUntil([&] { return hasSaid(panes); }, 5000)) << said.constData();
  EXPECT_FALSE(popover().has_value()) << "the popover closes for it";
  waitUntil([] { return false; }, 500);
  display_->screenshot().save(QDir::current().filePath("artefacts/preferences.png"));
  EXPECT_GE(preferences()->geometry.width(), 500);

  // The Calendars pane, the fifth of the toolbar, lists the store's calendars by their names.
  display_->clickAt(*preferences(), QPoint(283, 14));
  // hasSaid() stands first because it fetches the new output; the further checks search the same
  // buffer. Each name is followed by its account in brackets.
  EXPECT_TRUE(waitUntil(
      [&] {
        return hasSaid("calendars pane lists") && said.contains("Family (Home)") &&
               said.contains("Projects (Office)") && said.contains("Chores (Home)");
      },
      5000))
      << said.constData();
  waitUntil([] { return false; }, 300);
  display_->screenshot().save(QDir::current().filePath("artefacts/preferences-calendars.png"));
}

}  // namespace

// An XEmbed tray gives the item one small square slot and scales what it is given into it: the
// day icon is never shrunk for the clock, the clock alone is drawn at a size one can read, and
// the tooltip carries the clock.
TEST_F(EndToEnd, theTraySlotShowsTheWholeDayIconOrAClockOneCanRead) {
  QMap<qint64, QImage> slots;
  QMap<qint64, QImage> toolTips;
  QColor panel;
  // The clock comes last, so the panel colour kept after the loop was sampled in the same run as
  // the clock's picture it is compared with.
  for (const qint64 type : {qint64(0), qint64(2), qint64(1)}) {
    SCOPED_TRACE(type);
    foundation::UserDefaults::resetForTesting();
    foundation::UserDefaults& settings = foundation::UserDefaults::suite(PlistManager::kSuiteName);
    settings.set(type, "siType");
    // A long custom format: the slot shows hours and minutes whatever it is.
    settings.set(QString("eee d MMMM yyyy  HH:mm:ss"), "siClockFormat");
    ASSERT_TRUE(settings.synchronize());
    foundation::UserDefaults::resetForTesting();

    QProcess* quenby = session_.start(QUENBY_PROGRAM, {});
    ASSERT_TRUE(waitUntil([&] { return trayIcon().has_value(); }, 15000))
        << "no tray icon; quenby said: " << quenby->readAllStandardError().constData() << dump();
    slots[type] = settledSlot(panel);
    ASSERT_FALSE(slots[type].isNull())
        << "the tray never painted the slot; quenby said: " << quenby->readAllStandardError().constData()
        << dump();
    // Looked up again after the slot has settled, because the tray may have moved the icon in the
    // meantime.
    const auto found = trayIcon();
    ASSERT_TRUE(found) << dump();
    const Display::Window icon = *found;
    const QString name = QStringLiteral("artefacts/tray-slot-type-%1").arg(type);
    slots[type].save(QDir::current().filePath(name + ".png"));
    // Enlarged eightfold, for a person to judge how well the digits can be read.
    slots[type].scaled(slots[type].size() * 8).save(QDir::current().filePath(name + "-x8.png"));

    // The tooltip, as the pointer resting on the icon brings it up.
    const auto tip = [&] {
      return find(*display_, [&](const auto& w) {
        return w.viewable && w.instance == "quenby" && w.id != icon.id &&
               !w.geometry.intersects(icon.geometry);
      });
    };
    display_->pointAt(icon);
    // A tooltip that does not come up does not end the run; it leaves the map one entry short,
    // which the check for three tooltips reports at the end.
    if (waitUntil([&] { return tip().has_value(); }, 5000)) {
      waitUntil([] { return false; }, 300);
      toolTips[type] = display_->screenshot().copy(tip()->geometry);
      toolTips[type].save(QDir::current().filePath(name + "-tooltip.png"));
    }
    for (qint64 pid : runningQuenbys()) ::kill(pid_t(pid), SIGTERM);
    // The old process must be gone before the next start, since a second start hands over to a
    // running one and the new setting would not be seen.
    ASSERT_TRUE(waitUntil([&] { return runningQuenbys().isEmpty(); }, 10000));
    // The next run's icon, not this one's on its way out of the tray.
    ASSERT_TRUE(waitUntil([&] { return !trayIcon().has_value(); }, 10000)) << dump();
  }

  // The two limits lie well apart: below 1.0 the pictures count as the same icon, above 5.0 as
  // different contents.
  EXPECT_LT(difference(slots[2], slots[0]), 1.0) << "icon and clock: the icon as in icon mode, whole";
  EXPECT_GT(difference(slots[1], slots[0]), 5.0) << "the clock is not the icon";
  // The clock's digits fill the slot: two lines, "14" over "05", each about half its height.
  const QImage& clock = slots[1];
  // Grows to the box around all pixels clearly unlike the panel. The three channel distances must
  // add up to more than 200, so faint, smoothed edges do not count as ink.
  QRect ink;
  for (int y = 0; y < clock.height(); ++y)
    for (int x = 0; x < clock.width(); ++x) {
      const QColor p = clock.pixelColor(x, y);
      if (qAbs(p.red() - panel.red()) + qAbs(p.green() - panel.green()) + qAbs(p.blue() - panel.blue()) > 200)
        ink |= QRect(x, y, 1, 1);
    }
  // In a slot 22 pixels high the ink must span at least 22 * 6 / 10 = 13 rows.
  EXPECT_GE(ink.height(), clock.height() * 6 / 10) << "the clock is tall enough to read";
  EXPECT_GE(ink.width(), clock.width() / 2);
  // The tooltip: the date with the icon, the clock's line above it with the clock too, and the
  // clock's line alone with the clock alone.
  ASSERT_EQ(toolTips.size(), 3) << "a tooltip came up for each";
  // Two lines must be more than half as high again as one: against a tooltip of 20 pixels the
  // other has to exceed 30.
  EXPECT_GT(toolTips[2].height(), toolTips[0].height() * 3 / 2) << "icon and clock: two lines";
  EXPECT_EQ(toolTips[1].height(), toolTips[0].height()) << "clock: one line";
  // The texts differ in width, so both pictures are cut to the area they share before difference()
  // compares them. Equal height shows that each has one line, and the distance that the lines are
  // not the same.
  const QSize common = toolTips[0].size().boundedTo(toolTips[1].size());
  EXPECT_GT(difference(toolTips[1].copy(QRect({}, common)), toolTips[0].copy(QRect({}, common))), 5.0)
      << "clock: the clock's line, not the date";
}
