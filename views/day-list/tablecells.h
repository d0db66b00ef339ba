#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "views/day-list/daylistlook.h"
#include "views/day-list/listtable.h"

class ColoredCheckbox;
class LampView;
class TableViewDelegate;
class TableCellViewReminder;

// One line of text in a list cell, cut off with an ellipsis where it does not fit.
// It leaves the pointer to the row beneath it.
class CellLabel : public QWidget {
  Q_OBJECT
 public:
  explicit CellLabel(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  QColor textColor() const { return color_; }
  void setTextColor(const QColor& color);
  bool strikeOut() const { return font_.strikeOut(); }
  void setStrikeOut(bool strikeOut);
  QFont textFont() const { return font_; }
  void setTextFont(const QFont& font);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
  QString shown_;  // the text cut to the width, rebuilt when text, font or width change
  QColor color_ = Qt::black;
  QFont font_;
};

// A small picture drawn into its bounds.
class CellImageView : public QWidget {
  Q_OBJECT
 public:
  explicit CellImageView(QWidget* parent = nullptr);

  QPixmap image() const { return image_; }
  void setImage(const QPixmap& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
};

// The fields every item cell lays out: the title on the first line, then time and
// location lines where the layout has them, icons at the trailing end of the title.
class TableItemCell : public QWidget {
  Q_OBJECT
 public:
  CellLabel* title = nullptr;
  CellLabel* location = nullptr;  // null in layouts without a location
  CellLabel* date = nullptr;      // null in layouts without a time
  CellImageView* icon1 = nullptr;
  CellImageView* icon2 = nullptr;
  // The list's look, handed on with every configuration.
  daylist::DayListLookPtr look;

  // The title's font size, from which all lines are placed.
  void setTextSizeOffset(int offset);
  // Ends the title 4 points before the icon; none gives it its full width again.
  void narrowTitle(const QWidget* icon);
  bool titleNarrowed() const { return narrowedTo_ != nullptr; }

 protected:
  TableItemCell(bool hasLocation, bool hasDate, QWidget* parent);
  // The leading mark (colour dot or checkbox) is centred on the title line.
  virtual QWidget* leadingMark() const = 0;
  void resizeEvent(QResizeEvent* event) override;
  void layoutFields();

 private:
  int offset_ = 0;
  const QWidget* narrowedTo_ = nullptr;
};

// The cell of every event row; it tints all-day rows and marks invitations.
class TableCellViewEvent : public TableItemCell {
  Q_OBJECT
 public:
  TableCellViewEvent(bool hasLocation, bool hasDate, QWidget* parent = nullptr);

  VMEventPtr event;
  LampView* lampView = nullptr;

 protected:
  QWidget* leadingMark() const override;
  void paintEvent(QPaintEvent* event) override;
};

// What a reminder cell needs of the list that shows it.
class TableCellReminderDelegate {
 public:
  virtual ~TableCellReminderDelegate() = default;
  virtual TableViewDelegate* customdelegate() const = 0;
  // The checkbox of the cell was clicked and now shows `checked`.
  virtual void reminderCellTicked(TableCellViewReminder* cell, bool checked) = 0;
};

// The cell of every reminder row, with its completion checkbox.
class TableCellViewReminder : public TableItemCell {
  Q_OBJECT
 public:
  TableCellViewReminder(bool hasLocation, bool hasDate, QWidget* parent = nullptr);

  TableCellReminderDelegate* delegate = nullptr;
  VMReminderPtr reminder;
  ColoredCheckbox* checkBox = nullptr;
  // A tick of the shown reminder waits for its delay.
  bool isChanging = false;

  void onCheckbox();

 protected:
  QWidget* leadingMark() const override;
};

// The background of a day header: the list's colour and a thin separator near
// the bottom, inset 15 points from both sides.
class GroupRowBackgroundView : public QWidget {
  Q_OBJECT
 public:
  explicit GroupRowBackgroundView(QWidget* parent = nullptr);
  bool isFlipped() const { return true; }
  daylist::DayListLookPtr look;  // none paints the light look

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The row view of a day or reminder-list header.
class TableGroupRow : public TableRowView {
  Q_OBJECT
 public:
  explicit TableGroupRow(QWidget* parent = nullptr);

  CellLabel* date = nullptr;
  GroupRowBackgroundView* backgroundView = nullptr;

  // Places the text by its font; the configuration calls it after a font change.
  void layoutHeader();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
