#pragma once

class DateLabelView;

// What a day cell reports to the page that owns it. Called on the main thread.
class DateLabelDelegate {
 public:
  virtual ~DateLabelDelegate() = default;
  // A single click (also the first click of a double click).
  virtual void dateLabelClicked(DateLabelView* label) = 0;
  // A double click (rightClick false) or a right click (true).
  virtual void dateLabelMenu(DateLabelView* label, bool rightClick) = 0;
};
