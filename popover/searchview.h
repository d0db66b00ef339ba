#pragma once

#include <QString>

#include "paging/layoutcontainers.h"
#include "platform/foundation/date.h"

class ColoredView;
class OGSwitch;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
namespace panels {
class TimeViewMiddle;
}

// What a reload request asks besides the reload.
struct RefreshOptions {
  bool scrollToTop = false;  // the day list starts at its top again
  bool focus = false;        // the popover takes the keyboard focus
};

// What the search panel asks of the popover controller.
class SearchViewDelegate {
 public:
  virtual ~SearchViewDelegate() = default;
  // The text changed or a criterion was switched.
  virtual void search(const QString& text) = 0;
  // A date of the search window was picked: reload for the new window.
  virtual void refresh(RefreshOptions options) = 0;
};

// The List layout's panel: a search field, a settings area with the search window (from a
// start day through an end day) and the three fields searched (title, location, notes), and
// the list of what was found. It never searches itself: it keeps the criteria in the
// settings ("searchStart", "searchEnd", "searchTitle", "searchLocation", "searchNotes") and
// asks its delegate. Registered as the layout "Search".
class SearchView : public SearchPanel {
  Q_OBJECT
  // Written by the layout switcher whenever the popover's reminders mode changes.
  Q_PROPERTY(bool reminders MEMBER reminders)

 public:
  static constexpr int kClosedHeight = 32;

  explicit SearchView(QWidget* parent = nullptr);
  static void registerInterfaces();

  // SearchPanel
  void setDelegate(SearchViewDelegate* delegate) override { delegate_ = delegate; }
  TableViewContainer* listContainer() const override { return tableView; }
  void updateView() override;
  QWidget* searchField() const override;
  void emptySearchField() override;

  SearchViewDelegate* delegate() const { return delegate_; }
  // Mirror of the popover's reminders mode: reminders have no search window.
  bool reminders = false;
  // The height of the search bar with its settings area; kClosedHeight when closed.
  int height() const { return height_; }
  bool settingsOpen() const { return height_ != kClosedHeight; }

  void onSettings();
  void onFilterChanged(OGSwitch* sender);
  // A date picked in the start (tag 0) or end (tag 1) picker.
  void datePickerDidChange(int tag, foundation::Date picked);

  QLineEdit* field = nullptr;
  QToolButton* searchSettings = nullptr;
  QDateEdit* dateStartTime = nullptr;
  QDateEdit* dateEndTime = nullptr;
  QLabel* dateStartDay = nullptr;
  QLabel* dateEndDay = nullptr;
  // The chevron from the start day to the end day.
  panels::TimeViewMiddle* dateMiddleView = nullptr;
  OGSwitch* titleSwitch = nullptr;
  OGSwitch* locationSwitch = nullptr;
  OGSwitch* notesSwitch = nullptr;
  TableViewContainer* tableView = nullptr;

 private:
  void setHeight(int height);
  void setSettingsImage(bool open);
  void rebuildKeyViewLoop();
  void showDate(QDateEdit* picker, QLabel* day, foundation::Date date);

  SearchViewDelegate* delegate_ = nullptr;
  int height_ = kClosedHeight;
  ColoredView* searchBackground_ = nullptr;
  ColoredView* searchFieldBackground_ = nullptr;
  ColoredView* settingsArea_ = nullptr;
  QList<ColoredView*> rows_;
  QWidget* dateRow_ = nullptr;
  QList<QLabel*> labels_;
  bool showingDates_ = false;
};
