/*
 * Builds the popover's toolbar, paints the period title in its mixed fonts and draws a ring around
 * the control that Tab reached. The constructor creates the controls, lays them out in two rows
 * and lets the ring watch their focus events. Colours come later through applyTheme and the
 * setters, which need to run again when the theme or the reminders mode changes. Clicks are not
 * handled here; the public controls are there for an owner to connect.
 */
#include "popover/popovertoolbar.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "controls/tinting.h"
#include "platform/foundation/localization.h"
#include "resources/resourcefiles.h"

namespace {

constexpr int kIcon = 16;

QToolButton* toolButton(QWidget* parent, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIconSize({kIcon, kIcon});
  // Reached with Tab, not taken by a click: the popover keeps the keys it answers.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// A rounded ring around the control that the keyboard gave the focus to. The toolbar's controls
// are drawn flat and borderless, so nothing else would show where Space acts.
class FocusRing : public QWidget {
 public:
  explicit FocusRing(QWidget* parent) : QWidget(parent) {
    // The raised ring lies over its control, so without this attribute it would take the clicks
    // meant for the button beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void watch(QWidget* control) { control->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The cast relies on watch, which installs the filter on widgets alone.
    auto* control = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        // The control's geometry is in its parent's coordinates. It fits the ring unchanged
        // because both are direct children of the toolbar; a control nested deeper would need
        // mapping.
        setGeometry(control->geometry().adjusted(-2, -2, 2, 2));
        raise();
        show();
      }
    } else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) {
      // Hide is handled as well, since a focused control can disappear, as the completed button
      // does when reminders mode ends, and the ring must not stay behind around an empty place.
      hide();
    }
    // The filter just observes: returning false lets the control handle its own focus event.
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 px wide is centred on its path, so the path is moved in by 1 px; otherwise the outer
    // half of the stroke would be clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

QFrame* separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setFixedHeight(1);
  return line;
}

void setTintedImage(QToolButton* button, const QString& name, const QColor& color) {
  const QImage image = resources::image(name);
  // An image that cannot be found clears the icon instead of leaving one in the previous theme's
  // colour.
  button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(tinted(image, color))));
}

}  // namespace

NavigationTitleButton::NavigationTitleButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavigationTitleButton::setNavigationTitle(const popover::NavigationTitle& title) {
  title_ = title;
  update();
}

QSize NavigationTitleButton::sizeHint() const { return {120, 34}; }

void NavigationTitleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(isDown() ? title_.color.darker(130) : title_.color);
  // Each run in its font, along one baseline; runs that overlap are cut into pieces so that
  // the later (the year) wins where it lies.
  struct Piece {
    QString text;
    QFont font;
  };
  QList<Piece> pieces;
  const QString& text = title_.text;
  // One font for each character. Runs are written in order, so a later run overwrites an earlier
  // one, and characters outside every run keep the default font.
  QList<QFont> fontAt(text.size());
  for (const auto& run : title_.runs)
    for (int i = run.start; i < run.start + run.length && i < text.size(); ++i) fontAt[i] = run.font;
  // Neighbours with equal fonts are joined into one piece. For "May 2024" with font A on 0 to 7
  // and font B on 4 to 7, the pieces are "May " in A and "2024" in B.
  for (int i = 0; i < text.size();) {
    int j = i + 1;
    while (j < text.size() && fontAt[j] == fontAt[i]) ++j;
    pieces.append({text.mid(i, j - i), fontAt[i]});
    i = j;
  }
  qreal total = 0;
  qreal ascent = 0;
  for (const Piece& piece : pieces) {
    const QFontMetricsF metrics(piece.font);
    total += metrics.horizontalAdvance(piece.text);
    ascent = std::max(ascent, metrics.ascent());
  }
  // Leaves 2 px free at either side.
  const qreal available = width() - 4;
  // A title that is too wide first gives up a few pixels of size, then its tail.
  if (total > available) {
    // With 200 px available and a title of 250, the scale is 0.8 and a 20 px font becomes 16 px.
    // The scale stops at 0.75, so a much longer title still overflows here and is cut while
    // drawing.
    const qreal scale = std::max(0.75, available / total);
    // The width and ascent must be measured again, as the fonts have changed and the position
    // below depends on both.
    total = 0;
    ascent = 0;
    for (Piece& piece : pieces) {
      piece.font.setPixelSize(std::max(1, int(std::floor(piece.font.pixelSize() * scale))));
      const QFontMetricsF metrics(piece.font);
      total += metrics.horizontalAdvance(piece.text);
      ascent = std::max(ascent, metrics.ascent());
    }
  }
  // A title that fits is centred; one that does not starts at the left margin, to leave the most
  // room before the cut.
  qreal x = total <= available ? (width() - total) / 2 : 2;
  const qreal baseline = (height() + ascent) / 2 - 2;
  for (const Piece& piece : pieces) {
    const QFontMetricsF metrics(piece.font);
    painter.setFont(piece.font);
    const qreal advance = metrics.horizontalAdvance(piece.text);
    // The right limit is available + 2, which is the width less the right margin. The first piece
    // to cross it is elided into the space left, and the pieces after it are dropped.
    if (x + advance > available + 2) {
      painter.drawText(QPointF(x, baseline),
                       metrics.elidedText(piece.text, Qt::ElideRight, available + 2 - x));
      break;
    }
    painter.drawText(QPointF(x, baseline), piece.text);
    x += advance;
  }
}

// The controls are created with the toolbar as parent, which therefore deletes them. The reminders
// and add buttons get no action name here, because theirs depends on the reminders mode and is set
// by the controller.
PopoverToolbar::PopoverToolbar(QWidget* parent) : QWidget(parent) {
  todayButton = new NavigationTitleButton(this);
  todayButton->setObjectName("todayButton");
  prevButton = toolButton(this, "prevButton");
  nextButton = toolButton(this, "nextButton");
  seperatorTop = separator(this);
  seperatorBottom = separator(this);
  toolbarMore = toolButton(this, "toolbarMore");
  moreMenu = new QMenu(this);
  toolbarReminders = toolButton(this, "toolbarReminders");
  toolbarCompletedReminders = toolButton(this, "toolbarCompletedReminders");
  toolbarCompletedReminders->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbarCompletedReminders->hide();
  toolbarAdd = toolButton(this, "toolbarAdd");
  toolbarCalendarSets = new LampButton(this);
  toolbarCalendarSets->setObjectName("toolbarCalendarSets");
  toolbarCalendarSets->setFocusPolicy(Qt::TabFocus);
  toolbarCalendarSets->setFixedSize(20, 20);
  toolbarCalendarSets->setFlat(true);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(6, 4, 6, 2);
  top->setSpacing(4);
  top->addWidget(toolbarMore);
  top->addWidget(toolbarReminders);
  top->addWidget(toolbarCompletedReminders);
  top->addStretch(1);
  top->addWidget(toolbarCalendarSets);
  top->addSpacing(8);
  top->addWidget(toolbarAdd);

  auto* navigation = new QHBoxLayout;
  navigation->setContentsMargins(6, 0, 6, 0);
  navigation->setSpacing(2);
  navigation->addWidget(prevButton);
  // The stretch gives the title the width the arrows leave over.
  navigation->addWidget(todayButton, 1);
  navigation->addWidget(nextButton);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(top);
  column->addWidget(seperatorTop);
  column->addLayout(navigation);
  column->addWidget(seperatorBottom);

  using foundation::tr;
  setActionName(todayButton, tr("Today"));
  setActionName(prevButton, tr("Previous"));
  setActionName(nextButton, tr("Next"));
  setActionName(toolbarMore, tr("Layouts and Options"));
  setActionName(toolbarCalendarSets, tr("Calendar Sets"));
  // The ring is in no layout; it places itself when a control gains the focus.
  auto* ring = new FocusRing(this);
  for (QWidget* control :
       std::initializer_list<QWidget*>{toolbarMore, toolbarReminders, toolbarCompletedReminders,
                                       toolbarCalendarSets, toolbarAdd, prevButton, todayButton, nextButton})
    ring->watch(control);
  focusRing_ = ring;
}

void PopoverToolbar::setActionName(QWidget* control, const QString& name) {
  control->setToolTip(name);
  control->setAccessibleName(name);
}

QColor PopoverToolbar::iconColor(Theme theme) {
  return theme == Theme::Light ? QColor(142, 142, 147) : QColor(Qt::white);
}

void PopoverToolbar::applyTheme(Theme theme, bool remindersActive) {
  const QColor color = iconColor(theme);
  setTintedImage(prevButton, "left_16x16", color);
  setTintedImage(nextButton, "right_16x16", color);
  setTintedImage(toolbarMore, "more_16x16", color);
  setTintedImage(toolbarAdd, "plus_16x16", color);
  setRemindersImage(theme, remindersActive);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  const QColor line = theme == Theme::Light ? QColor(0, 0, 0, 30) : QColor(255, 255, 255, 50);
  for (QFrame* frame : {seperatorTop, seperatorBottom}) {
    QPalette framePalette = frame->palette();
    // A plain line frame is drawn in the WindowText colour, so this role sets the separator's
    // colour.
    framePalette.setColor(QPalette::WindowText, line);
    frame->setPalette(framePalette);
  }
  toolbarCompletedReminders->setPalette(palette);
}

void PopoverToolbar::setRemindersImage(Theme theme, bool remindersActive) {
  setTintedImage(toolbarReminders, remindersActive ? "reminder_show_16x16" : "reminder_hide_16x16",
                 iconColor(theme));
}

void PopoverToolbar::setCalendarSetsButton(bool shown, const QColor& color) {
  // The layout gives a hidden button no room, so the add button's place does not depend on it.
  toolbarCalendarSets->setVisible(shown);
  toolbarCalendarSets->setColor(color);
  toolbarCalendarSets->update();
}

void PopoverToolbar::setCompletedButtonTitle(const QString& title, Theme theme) {
  toolbarCompletedReminders->setText(title);
  setActionName(toolbarCompletedReminders, title);
  QFont font = toolbarCompletedReminders->font();
  font.setPixelSize(13);
  toolbarCompletedReminders->setFont(font);
  QPalette palette = toolbarCompletedReminders->palette();
  palette.setColor(QPalette::ButtonText, theme == Theme::Light ? QColor(128, 128, 128) : QColor(Qt::white));
  toolbarCompletedReminders->setPalette(palette);
}
