// Hostile texts in item titles, calendar and list names and contacts, through every widget that
// shows them: shown as plain text, names as one line, and no file they name ever opened.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "app/notificationmanager.h"
#include "editors/panels/locationstableview.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "platform/contacts/contactstore.h"
#include "platform/maps/mapservice.h"
#include "preferences/calendarsviewcontroller.h"
#include "preview/previewviewcontroller.h"
#include "tests/editors/event/eventpagefixture.h"

namespace {

// A FIFO that blocks whoever opens it for reading until a writer comes. A shell of its own is
// that writer: it opens and closes the FIFO again and again and notes each time, so such an
// open returns at once (its read ends at once too) and is counted, and a regression fails the
// test instead of hanging it.
class TrapFifo {
 public:
  explicit TrapFifo(const QString& path) : count_(path + ".opens") {
    EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    QFile(count_).open(QIODevice::WriteOnly);
    writer_.start("sh", {"-c", "while :; do : > \"$1\" && echo >> \"$2\"; done", "sh", path, count_});
    EXPECT_TRUE(writer_.waitForStarted());
  }
  ~TrapFifo() {
    writer_.kill();
    writer_.waitForFinished();
  }
  int opens() const {
    QFile file(count_);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
  }

 private:
  QString count_;
  QProcess writer_;
};

struct Hostile {
  const char* name;
  QString text;     // as stored; "FIFO" stands for the trap's path
  QString oneLine;  // as a name shows it
};
void PrintTo(const Hostile& row, std::ostream* out) { *out << row.name; }

QString kilobytes100() { return QStringLiteral("<img src=\"FIFO\">") + QString(100 * 1024, u'x'); }

const Hostile kHostile[] = {
    {"imageFromAFifo", "<img src=\"FIFO\">Lunch", "<img src=\"FIFO\">Lunch"},
    {"imageFromDevZero", "<img src=\"/dev/zero\">Lunch", "<img src=\"/dev/zero\">Lunch"},
    {"imageFromEtc", "<img src=/etc/hostname>Lunch", "<img src=/etc/hostname>Lunch"},
    {"bold", "<b>Lunch</b>", "<b>Lunch</b>"},
    {"link", "<a href=\"file:///etc/passwd\">Lunch</a>", "<a href=\"file:///etc/passwd\">Lunch</a>"},
    {"entities", "&lt;b&gt; Fish &amp; Chips &#65;", "&lt;b&gt; Fish &amp; Chips &#65;"},
    {"hundredKilobytes", kilobytes100(), kilobytes100()},
    {"lineBreaks", "Lunch\nat\rnoon\u2028sharp", "Lunch at noon sharp"},
    {"escape", "Lunch\x1b[31m red\x1b[0m", "Lunch [31m red [0m"},
    {"bidiOverride", "Lunch \u202Egnp.exe\u202C \u2066iso\u2069", "Lunch  gnp.exe   iso "},
};

// iCalendar and vCard text values; a vCard line also ends at a carriage return.
QByteArray escapedValue(const QString& text, bool vcard = false) {
  QString out;
  for (const QChar c : text) {
    if (c == u'\\' || c == u';' || c == u',') out += u'\\';
    if (c == u'\n' || (vcard && c == u'\r')) {
      out += QStringLiteral("\\n");
      continue;
    }
    out += c;
  }
  return out.toUtf8();
}

QString withFifo(const QString& text, const QString& fifo) {
  return QString(text).replace(QStringLiteral("FIFO"), fifo);
}

// Whatever shows a hostile text, no label takes it as rich text.
void expectNoRichLabelShows(const QString& shown, const char* where) {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().contains(shown))
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << where << ": " << label->objectName().toStdString();
}

std::string head(const QString& text) { return text.left(80).toStdString(); }

void expectPlain(const QLabel* label, const QString& text, const char* where) {
  ASSERT_TRUE(label) << where;
  EXPECT_EQ(label->textFormat(), Qt::PlainText) << where;
  EXPECT_TRUE(label->text() == text) << where << ": " << head(label->text()) << " is not " << head(text);
}

// A pop-up's entry, indented or not.
bool offers(const QComboBox* box, const QString& entry) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i) == entry || box->itemText(i) == QStringLiteral("    ") + entry) return true;
  return false;
}

class OutsideText : public eventpagetest::EventPageTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  static void SetUpTestSuite() {
#if !defined(__SANITIZE_ADDRESS__)
    // A regression that reads /dev/zero stops at the bound instead of taking the machine's memory.
    const rlimit bound{4ull << 30, 4ull << 30};
    setrlimit(RLIMIT_AS, &bound);
#endif
  }
  void SetUp() override {
    EventPageTest::SetUp();
    ReminderViewControllerMac::registerInterfaces();
    fifoPath = dir.path() + "/trap";
    fifo = std::make_unique<TrapFifo>(fifoPath);
    text = withFifo(GetParam().text, fifoPath);
    oneLine = withFifo(GetParam().oneLine, fifoPath);
    // Names are read with a small byte bound; a long title stays an item's.
    name = text.left(1000);
    nameLine = oneLine.left(1000);
    set(maps::Settings::kTileAddressKey, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    set(maps::Settings::kSearchAddressKey, "http://127.0.0.1:9");
    calendar("Home", "hostile", "events", name, "#336699");
    calendar("Home", "hostlist", "reminders", name, "#996633");
    event("hostile",
          "SUMMARY:" + escapedValue(text) + "\nDTSTART;TZID=Europe/Berlin:20260325T120000\nDURATION:PT1H",
          "Home/hostile");
    todo("hostile", "SUMMARY:" + escapedValue(text) + "\nDUE;VALUE=DATE:20260327", "Home/hostlist");
    storetest::writeFile(
        dir.path() + "/contacts/people/1.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nUID:trap\nFN:" + escapedValue(name, true) + "\nN:;" +
            escapedValue(name, true) + ";;;\nORG:" + escapedValue(name, true) +
            "\nEMAIL:trap@example.org\nADR:;;Trapstreet 1;Berlin;;10115;Germany\nEND:VCARD\n");
    set(contacts::ContactStore::kFolderKey, dir.path() + "/contacts");
    CalendarSet named;
    named.setId(-1);
    named.setName(name);
    CalendarSets::shared().save(named);
  }
  void TearDown() override {
    EventPageTest::TearDown();
    fifo.reset();
  }
  QString fifoPath;
  std::unique_ptr<TrapFifo> fifo;
  QString text, oneLine;   // an item's title
  QString name, nameLine;  // a calendar's, a list's, a set's or a contact's name
};

TEST_P(OutsideText, isShownAsPlainTextAndNamesAsOneLine) {
  // The search preview: the item's title and its calendar.
  {
    open();
    const auto items = manager->eventStore().calendarItems("hostile");
    ASSERT_FALSE(items.isEmpty());
    PreviewViewController preview(root());
    bool done = false;
    std::optional<QString> error;
    const auto event = std::dynamic_pointer_cast<calendarstore::Event>(items.first());
    ASSERT_TRUE(event);
    preview.preparePreview(searchableItemIdentifier(*event), [&](std::optional<QString> e) {
      error = e;
      done = true;
    });
    ASSERT_TRUE(modeltest::waitUntil([&] { return done; }));
    ASSERT_FALSE(error) << error->toStdString();
    expectPlain(preview.titleLabel(), oneLine, "preview title");
    expectPlain(preview.calendarLabel(), nameLine + " (Home)", "preview calendar");
  }

  // A new event: the contact among the suggestions for a typed street, and as an attendee its
  // chip, menu and card.
  {
    EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-26T10:00"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(modeltest::waitUntil([&] { return page->contacts && !page->contacts->isEmpty(); }));
    page->location->setFocus();
    QTest::keyClicks(page->location, "Trapstr");
    QList<panels::TableCellViewLocationResult*> rows;
    ASSERT_TRUE(modeltest::waitUntil([&] {
      rows.clear();
      for (QWidget* top : QApplication::topLevelWidgets())
        rows += top->findChildren<panels::TableCellViewLocationResult*>();
      return !rows.isEmpty();
    }));
    EXPECT_EQ(rows[0]->title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(rows[0]->title->text().contains(nameLine)) << "suggestion row";
    EXPECT_EQ(rows[0]->location->textFormat(), Qt::PlainText);

    TokenField* field = page->attendees;
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "trap@exa");
    QAbstractItemView* popup = field->completer()->popup();
    ASSERT_TRUE(modeltest::waitUntil([&] { return popup->isVisible() && popup->model()->rowCount() == 2; }));
    const QModelIndex offered = popup->model()->index(1, 0);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(offered).center());
    ASSERT_EQ(field->count(), 1);
    EXPECT_TRUE(field->displayString(0).endsWith(nameLine)) << "token chip";
    const QPoint on = field->tokenRect(0).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, on, field->mapToGlobal(on));
    QApplication::sendEvent(field, &click);
    ASSERT_TRUE(field->openMenu());
    EXPECT_EQ(field->openMenu()->actions().value(0)->text(),
              QString(nameLine).replace("&", "&&") + " - trap@example.org")
        << "attendee menu";
    field->openMenu()->actions()[4]->trigger();
    ASSERT_TRUE(page->contactCard());
    const QList<QLabel*> card = page->contactCard()->findChildren<QLabel*>();
    ASSERT_GE(card.size(), 2);
    expectPlain(card[0], nameLine, "contact card name");
    expectPlain(card[1], nameLine, "contact card organisation");
    expectNoRichLabelShows(nameLine, "contact card");
    page->contactCard()->close();
    field->openMenu()->close();
    controller.reset();
  }

  // The item's own page: its title, its calendar among the others, and the delete question.
  {
    EventViewControllerMac* page = openExisting(text);
    ASSERT_TRUE(page) << "the store reads the title as written";
    expectPlain(page->navigationView->navigationTitle, oneLine, "event page title");
    EXPECT_TRUE(offers(page->calendar, nameLine)) << "calendar pop-up";
    page->toolbarView->deleteButton->click();
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    expectPlain(box->findChild<QLabel*>("qt_msgbox_label"), text, "delete question");
    expectPlain(box->findChild<QLabel*>("qt_msgbox_informativelabel"), "Delete Event?", "delete question");
    expectNoRichLabelShows(text, "event page");
    answer(box, "No");
  }

  // The calendar sets menu.
  {
    const std::unique_ptr<QMenu> menu = controller->calendarSetMenu();
    QStringList entries;
    for (QAction* action : menu->actions()) entries.append(action->text());
    EXPECT_TRUE(entries.contains(QString(nameLine).replace("&", "&&")))
        << "calendar sets menu: " << entries.join(" | ").left(200).toStdString();
    controller.reset();
  }

  // The reminder page: its title and its list among the others.
  {
    make();
    VMReminderPtr reminder;
    for (const calendarstore::ReminderPtr& r :
         manager->eventStore().reminders(calendarstore::ReminderPredicate::all()))
      if (r->title == text) reminder = std::make_shared<VMReminder>(r);
    ASSERT_TRUE(reminder);
    controller->showAppointment(nullptr, reminder);
    const QList<QWidget*> shown = controller->presentations().presented();
    auto* page = shown.isEmpty() ? nullptr : qobject_cast<ReminderViewControllerMac*>(shown.last());
    ASSERT_TRUE(page);
    page->viewDidLoad();
    expectPlain(page->navigationTitle, oneLine, "reminder page title");
    EXPECT_TRUE(offers(page->calendar, nameLine)) << "list pop-up";
    expectNoRichLabelShows(text, "reminder page");
    controller.reset();
  }

  // Preferences → Calendars: the rows, the default pop-ups and the sets.
  {
    CalendarsViewController pane(nullptr, manager.get());
    pane.show();
    QStringList rows;
    for (CalendarCell* cell : pane.calendarsTableView->findChildren<CalendarCell*>()) {
      EXPECT_EQ(cell->title->textFormat(), Qt::PlainText);
      rows.append(cell->title->text());
    }
    EXPECT_TRUE(rows.contains(nameLine)) << "calendars pane row";
    EXPECT_TRUE(offers(pane.calendarsList, nameLine)) << "default calendar pop-up";
    EXPECT_TRUE(offers(pane.listList, nameLine)) << "default list pop-up";
    EXPECT_TRUE(offers(pane.calendarSetsList, nameLine)) << "calendar sets pop-up";
  }

  EXPECT_EQ(fifo->opens(), 0) << "a FIFO named in outside text was opened";
}

INSTANTIATE_TEST_SUITE_P(Texts, OutsideText, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
