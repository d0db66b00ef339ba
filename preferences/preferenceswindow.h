#pragma once

#include <QAbstractAnimation>
#include <QActionGroup>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

class DataHelper;

// What the preferences ask of the popover controller: its coalesced reload of the shown
// items, which also rebuilds the alarm notifications.
class PreferencesDelegate {
 public:
  virtual ~PreferencesDelegate() = default;
  virtual void refresh(bool scrollToTop, bool focus) = 0;
};

// The preferences window: a toolbar of eight panes, each made anew from the interface
// registry ("Preferences", its identifier) when chosen, so it reads the settings afresh.
// The window keeps no settings itself; it hands the panes what they need and commits the
// settings when it closes. There is one window per process, raised when asked for again.
class PreferencesWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The panes by toolbar tag.
  static constexpr const char* kPaneIdentifiers[] = {"General",   "View",     "Appearance",  "Edit",
                                                     "Calendars", "MenuItem", "Attachments", "About"};
  static constexpr int kPaneCount = 8;

  explicit PreferencesWindow(QWidget* parent = nullptr);
  ~PreferencesWindow() override;

  // Registers the window and its panes under the names the popover asks for.
  static void registerInterfaces();
  // The one window, made on first use.
  static PreferencesWindow* shared();

  // Not owned. The delegate is also handed to a General pane already shown.
  void setDelegate(PreferencesDelegate* delegate);
  PreferencesDelegate* delegate() const { return delegate_; }
  void setDataHelper(DataHelper* helper) { dataHelper_ = helper; }
  DataHelper* dataHelper() const { return dataHelper_; }

  QToolBar* toolbar() const { return toolbar_; }
  QAction* toolbarItem(int tag) const { return items_.value(tag); }
  QWidget* pane() const { return centralWidget(); }
  int shownTag() const { return shownTag_; }

  // Shows the pane of the tag (0 to 7), resizing the window downward from its top edge.
  void OnSwitch(int tag);
  void OnQuit();
  // 0 switches at once, without the animation.
  void setAnimationDuration(int milliseconds) { animationMs_ = milliseconds; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makePane(int tag);
  void showPane(QWidget* pane, int tag);

  PreferencesDelegate* delegate_ = nullptr;
  DataHelper* dataHelper_ = nullptr;
  QToolBar* toolbar_;
  QActionGroup* group_;
  QList<QAction*> items_;
  int shownTag_ = 0;
  int animationMs_ = 200;
  bool placed_ = false;
  QPointer<QWidget> incoming_;  // the pane the running animation leads to
  QPointer<QAbstractAnimation> animation_;
};
