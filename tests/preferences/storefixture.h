#pragma once
// A real calendar store in a temporary folder, fresh settings with the first calendar set,
// and a store manager over it, for the panes that edit calendars and attachments.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "agenda/datahelper.h"
#include "app/defaultsettings.h"
#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "platform/calendarstore/filesystem.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/environment.h"

namespace prefstest {

using storetest::readFile;
using storetest::writeFile;

// Commits that cannot write a single file.
class FailingFileSystem : public calendarstore::FileSystem {
 public:
  int open(const QByteArray&, int, mode_t) override {
    errno = EACCES;
    return -1;
  }
  int mkdir(const QByteArray&, mode_t) override {
    errno = EACCES;
    return -1;
  }
};

// khal over the "local" account of the store, in a home of its own.
class Khal {
 public:
  explicit Khal(const QString& root) {
    writeFile(home_.configHome() + "/khal/config",
              "[calendars]\n[[local]]\npath = " + root.toUtf8() +
                  "/local/*\ntype = discover\n[locale]\ntimeformat = %H:%M\n"
                  "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                  "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                  "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n");
  }
  static bool installed() { return !QStandardPaths::findExecutable("khal").isEmpty(); }
  QString run(const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home_.configHome());
    env.insert("XDG_DATA_HOME", home_.dataHome());
    process.setProcessEnvironment(env);
    process.start("khal", args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }

 private:
  testsupport::ScopedXdg home_;
};

class StorePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::UserDefaults::resetForTesting();
    setupDefaultSettings();
    settings().set(false, "forceReload");
    CalendarSets::shared().load();
  }
  void TearDown() override {
    // A count may still run on the pool over the store the fixture is about to free; on a
    // busy machine that takes long, and the store goes only once it has ended.
    EXPECT_TRUE(foundation::dispatch::runMainUntilIdle(120)) << "pool work outlived the test";
    helper_.reset();
    manager_.reset();
    foundation::UserDefaults::resetForTesting();
    CalendarSets::shared().load();
  }

  QString root() const { return dir_.path() + "/calendars"; }
  QString folder(const QString& source, const QString& calendar) const {
    return root() + "/" + source + "/" + calendar;
  }
  // A vdir collection with its displayname and colour; `entities` "events" or "reminders".
  void addCalendar(const QString& source, const QString& name, const QByteArray& title,
                   const QByteArray& color, const QByteArray& entities) const {
    const QString path = folder(source, name);
    QDir().mkpath(path);
    writeFile(path + "/displayname", title);
    writeFile(path + "/color", color);
    writeFile(path + "/.quenby-calendar", "entities=" + entities + "\n");
  }
  // Two accounts: "local" with two calendars and a list, "shared" read-only with one of each.
  void addTwoAccounts() const {
    addCalendar("local", "work", "Work", "#FF2968", "events");
    addCalendar("local", "home", "Home", "#63DA38", "events");
    addCalendar("local", "tasks", "Tasks", "#FF9500", "reminders");
    writeFile(root() + "/shared/.quenby-source", "readonly=true\n");
    addCalendar("shared", "team", "Team", "#1BADF8", "events");
    addCalendar("shared", "chores", "Chores", "#CC73E1", "reminders");
  }

  EventStoreManager& manager() {
    if (!manager_) {
      QDir().mkpath(root());
      manager_ = std::make_unique<EventStoreManager>(root());
    }
    return *manager_;
  }
  DataHelper* dataHelper() {
    if (!helper_) helper_ = std::make_unique<DataHelper>(manager());
    return helper_.get();
  }
  QString identifierOf(const QString& title) {
    for (const auto type : {calendarstore::EntityType::Event, calendarstore::EntityType::Reminder})
      for (const calendarstore::CalendarPtr& c : manager().eventStore().calendars(type))
        if (c->title == title) return c->calendarIdentifier;
    ADD_FAILURE() << "no calendar " << title.toStdString();
    return {};
  }

  static foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }
  static bool forceReload() { return settings().boolForKey("forceReload"); }
  static CalendarSetPtr activeSet() { return CalendarSets::shared().activeSet(); }

  testsupport::ScopedXdg xdg_;
  QTemporaryDir dir_;
  std::unique_ptr<EventStoreManager> manager_;
  std::unique_ptr<DataHelper> helper_;
};

}  // namespace prefstest
