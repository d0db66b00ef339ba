#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <optional>

#include "controls/coloredviews.h"
#include "model/theme.h"
#include "popover/navigationtitle.h"

// The today button: the period title in runs of fonts, cut at the tail when it is too long.
class NavigationTitleButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit NavigationTitleButton(QWidget* parent = nullptr);
  void setNavigationTitle(const popover::NavigationTitle& title);
  const popover::NavigationTitle& navigationTitle() const { return title_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  popover::NavigationTitle title_;
};

// The popover's toolbar: layout menu, reminders switch, status button, calendar sets and add
// on top; previous, the period title and next below. It only holds and paints its controls;
// the popover controller acts on them.
class PopoverToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit PopoverToolbar(QWidget* parent = nullptr);

  NavigationTitleButton* todayButton;
  QToolButton* prevButton;
  QToolButton* nextButton;
  QFrame* seperatorTop;
  QFrame* seperatorBottom;
  QMenu* moreMenu;
  QToolButton* toolbarMore;
  QToolButton* toolbarReminders;
  QToolButton* toolbarCompletedReminders;
  QToolButton* toolbarAdd;
  LampButton* toolbarCalendarSets;

  // The toolbar's images tinted for the theme: grey in the light theme, white otherwise.
  void applyTheme(Theme theme, bool remindersActive);
  void setRemindersImage(Theme theme, bool remindersActive);
  // Hidden (zero width) with fewer than two calendar sets, else in the active set's colour.
  void setCalendarSetsButton(bool shown, const QColor& color);
  // Centred text in 13 px, grey in the light theme, white otherwise.
  void setCompletedButtonTitle(const QString& title, Theme theme);

  static QColor iconColor(Theme theme);
  // What a control does, as its tool tip and as its name for a screen reader.
  static void setActionName(QWidget* control, const QString& name);
  // The ring around the control that the keyboard moved the focus to; hidden otherwise.
  QWidget* focusRing() const { return focusRing_; }

 private:
  QWidget* focusRing_ = nullptr;
};
