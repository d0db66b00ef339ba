/*
 * Builds the rows of the event form and the bars above and below it from labels, fields, buttons
 * and pickers. A row starts as an optional label followed by a stretch, and controls appended
 * after the stretch end up on the right. The text row swaps the stretch for its field, and the
 * notes row gives up the layout and places its text view by hand. Each control is a child of its
 * row or bar, which therefore owns it, and stays reachable through a public member so that the
 * page can fill it and listen to it.
 */
#include "editors/event/eventrows.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>

#include "platform/foundation/date.h"

namespace eventrows {

namespace {

// The page's title in one line: cut at its end with an ellipsis where it is wider than its
// place, rather than holding the bar wider than the page.
class ElidedTitle : public QLabel {
 public:
  using QLabel::QLabel;
  // A plain label asks for the width of its whole text; a minimum of zero lets the layout make it
  // narrower.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    // Shortened at each paint for the width of the moment, while text() keeps the full title.
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
};

QHBoxLayout* rowLayout(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->setSpacing(8);
  return layout;
}

FlatButton* barButton(const QString& title, QWidget* parent) {
  auto* button = new FlatButton(title, parent);
  button->setMomentary(true);
  button->setBorderWidth(1);
  button->setCornerRadius(4);
  // A minimum only, so a longer translation can widen the button.
  button->setMinimumWidth(64);
  button->setFixedHeight(24);
  return button;
}

}  // namespace

// With an empty text no label is made and `label` stays null.
Row::Row(const QString& labelText, QWidget* parent) : ColoredView(parent) {
  auto* layout = rowLayout(this);
  if (!labelText.isEmpty()) {
    label = new QLabel(labelText, this);
    layout->addWidget(label);
  }
  layout->addStretch(1);
}

void Row::setLabelColor(const QColor& color) {
  if (!label) return;
  // Changes a copy of the label's palette, so its other colours stay as they are.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// The cast relies on the layout the constructor installed. NotesRow deletes its own, so this must
// not be called there.
void Row::addTrailing(QWidget* control) { static_cast<QHBoxLayout*>(layout())->addWidget(control); }

TextRow::TextRow(const QString& placeholder, QWidget* parent) : Row({}, parent), field(new TextField(this)) {
  field->setPlaceholderText(placeholder);
  field->setFrame(false);
  // The line edit's own inset lines its text up with the labels of the other rows.
  layout()->setContentsMargins(14, 0, 16, 0);
  // Without a label the stretch is item 0. Taking it out only unhooks it, so it has to be deleted
  // too.
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  // The field takes the place of the stretch.
  delete layout->takeAt(0);
  layout->addWidget(field, 1);
}

SwitchRow::SwitchRow(const QString& labelText, QWidget* parent)
    : Row(labelText, parent), toggle(new OGSwitch(this)) {
  // Fixed at its preferred size so that the layout cannot stretch the switch.
  toggle->setFixedSize(toggle->sizeHint());
  addTrailing(toggle);
}

PopUpRow::PopUpRow(const QString& labelText, QWidget* parent)
    : Row(labelText, parent), popup(new PopUpButton(this)) {
  addTrailing(popup);
}

DateRow::DateRow(const QString& labelText, QWidget* parent)
    : Row(labelText, parent),
      date(new panels::DatePicker(panels::DatePicker::Elements::Date, this)),
      time(new panels::DatePicker(panels::DatePicker::Elements::Time, this)),
      day(new QLabel(this)) {
  // The row starts in the timed form, until setAllDayForm is called.
  day->hide();
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  layout->addWidget(day);
  layout->addWidget(date);
  layout->addWidget(time);
}

// All day: the weekday and the date; otherwise the date and the time.
void DateRow::setAllDayForm(bool allDay) {
  day->setVisible(allDay);
  time->setVisible(!allDay);
}

void DateRow::setDateValue(double value) {
  // Both pickers get the whole moment, so the time is up to date even while it is hidden.
  date->setDateValue(value);
  time->setDateValue(value);
}

NotesRow::NotesRow(QWidget* parent) : Row({}, parent), notes(new TextView(this)) {
  // The layout from the base would compete with resizeEvent, which sets the text view's geometry
  // itself.
  delete layout();
  notes->setFrameShape(QFrame::NoFrame);
  notes->setFont([] {
    QFont font;
    font.setPixelSize(13);
    return font;
  }());
}

void NotesRow::resizeEvent(QResizeEvent* event) {
  Row::resizeEvent(event);
  notes->setGeometry(rect().adjusted(10, 4, -12, -2));
}

NavigationBar::NavigationBar(QWidget* parent)
    : ColoredView(parent),
      backButton(new QPushButton(QStringLiteral("‹"), this)),
      cancelButton(barButton(tr("Cancel"), this)),
      navigationTitle(new ElidedTitle(this)),
      saveButton(barButton(tr("Save"), this)) {
  setFixedHeight(40);
  backButton->setFlat(true);
  backButton->setFixedSize(28, 28);
  QFont backFont = backButton->font();
  backFont.setPixelSize(24);
  backButton->setFont(backFont);
  QFont titleFont = navigationTitle->font();
  titleFont.setPixelSize(15);
  titleFont.setWeight(QFont::DemiBold);
  navigationTitle->setFont(titleFont);
  navigationTitle->setAlignment(Qt::AlignCenter);
  // A title typed with markup characters appears as typed instead of being formatted.
  navigationTitle->setTextFormat(Qt::PlainText);
  auto* layout = rowLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(backButton);
  layout->addWidget(cancelButton);
  layout->addWidget(navigationTitle, 1);
  layout->addWidget(saveButton);
}

Toolbar::Toolbar(QWidget* parent)
    : ColoredView(parent),
      deleteButton(barButton(tr("Delete"), this)),
      naturalInput(new TextField(this)),
      acceptButton(barButton(tr("Accept"), this)),
      maybeButton(barButton(tr("Maybe"), this)),
      declineButton(barButton(tr("Decline"), this)) {
  naturalInput->setPlaceholderText(tr("Lunch with Anna tomorrow at 1 pm"));
  auto* layout = rowLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(deleteButton);
  // The field takes the spare width, and the buttons keep theirs.
  layout->addWidget(naturalInput, 1);
  layout->addWidget(acceptButton);
  layout->addWidget(maybeButton);
  layout->addWidget(declineButton);
}

}  // namespace eventrows
