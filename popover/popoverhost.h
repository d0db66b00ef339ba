#pragma once

// What the popover asks of the program around it. The composition root (app/main.cpp) hands
// one in, so that popover/ needs nothing of the application shell; without one (tests, a
// program without a shell) these asks do nothing.
class PopoverHost {
 public:
  virtual ~PopoverHost() = default;
  // Another application or window takes the focus next: closing the popover must not bring
  // the application from before back over it.
  virtual void forgetLastApp() = 0;
  // The popover closed: the application that was in front when it opened comes back.
  virtual void restoreLastApp() = 0;
  // The alarm notifications and search items anew from the shared store; the rebuild ends by
  // EventStoreManager::finishRebuild().
  virtual void rebuildNotifications() = 0;
};
