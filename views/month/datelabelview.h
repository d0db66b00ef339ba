#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <optional>

#include "model/vmappointment.h"
#include "platform/foundation/date.h"
#include "platform/foundation/weakinterface.h"
#include "views/day-list/monthgrid.h"
#include "views/month/datelabeldelegate.h"
#include "views/month/pagelook.h"

class QPainter;
class DayCellHost;

// The marks along a cell's bottom edge, in the cell's own coordinates.
struct DayMarks {
  struct Dot {
    QRectF rect;  // the disc's bounds, or the reminder square
    QColor color;
    bool reminder = false;
  };
  struct Bar {
    QRectF rect;
    QColor color;
  };
  QList<Dot> dots;
  QList<Bar> bars;
};

// Where one day's items are marked: a dot per item (as many as fit, 7 points apiece), or,
// with dotsMode false, a 2-point bar per item over the hours it takes on the day, 24 slots
// of the day's wall clock across the width.
DayMarks layoutDayMarks(const QList<VMAppointmentPtr>& appointments, foundation::Date day,
                        foundation::Date dayEnd, QSizeF size, bool dotsMode);

// One day of a calendar page: a disc behind the day number for today, the selected day or a
// highlight, the day's item marks and the number. The page that owns it places it (`frame`),
// fills it for the shown period, paints it and passes it the mouse; the cell never reads the
// store. A light object rather than a widget, so that a year page of 504 days stays cheap.
class DateLabelView : public DayCellView {
 public:
  explicit DateLabelView(DayCellHost* host = nullptr);

  WeakInterface<DateLabelDelegate> delegate;
  QColor textColor = QColor(0, 0, 0, 217);
  // The font's size and weight code (0 light, 2 medium, 3 semibold, 4 bold, else regular);
  // they take effect at awake().
  qreal fontSize = 13;
  int fontWeight = 1;
  // Narrower digits for the small cells of a year page.
  bool condensed = false;
  foundation::Date date = pagelook::kDistantPast;     // start of the cell's day
  foundation::Date dateEnd = pagelook::kDistantPast;  // start of the following day
  bool isSelected = false;
  // Shading behind the whole cell (the weekend tint); transparent for none.
  QColor backgroundColor = Qt::transparent;
  bool hidden = false;

  // Builds the font and number text from fontSize and fontWeight.
  void awake();

  const QString& stringValue() const { return stringValue_; }
  void setStringValue(const QString& text);
  bool drawDots() const { return drawDots_; }
  void setDrawDots(bool dots);
  QRectF frame() const { return frame_; }
  void setFrame(const QRectF& frame);
  void setAppointments(QList<VMAppointmentPtr> appointments);

  // DayCellView: what the day list reads and lights.
  QList<VMAppointmentPtr> appointments() const override { return appointments_; }
  std::optional<QColor> highlightColor() const override { return highlightColor_; }
  void setHighlightColor(std::optional<QColor> color) override { highlightColor_ = std::move(color); }
  void redisplay() override;

  // The marks as the last layout placed them.
  const DayMarks& marks() const { return marks_; }
  // The disc and the number's colour: none for no disc.
  struct Disc {
    std::optional<QColor> color;
    QColor numberColor;
  };
  Disc disc(foundation::Date today, const QColor& todayColor) const;

  // Paints the cell into its frame; the owner passes today and today's colour.
  void paint(QPainter& painter, foundation::Date today, const QColor& todayColor) const;

  // Mouse releases, as the owner routes them: a click count of 2 asks for the menu.
  void mouseUp(int clickCount);
  void rightMouseUp();

 private:
  void layoutIfNeeded();

  DayCellHost* host_;
  QString stringValue_;
  QStaticText number_;
  QFont font_;
  qreal numberHeight_ = 0;
  bool drawDots_ = true;
  QRectF frame_;
  QList<VMAppointmentPtr> appointments_;
  std::optional<QColor> highlightColor_;
  DayMarks marks_;
  bool marksDirty_ = true;
};
