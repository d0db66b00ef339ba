#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "paging/animators.h"

// The pages and sheets shown inside the popover, each with the view that presents it and the
// animator that slid it in, which slides it out again. A dismissed page is deleted once it
// has left.
class Presentations {
 public:
  Presentations() = default;
  ~Presentations();
  Presentations(const Presentations&) = delete;
  Presentations& operator=(const Presentations&) = delete;

  void present(QWidget* presented, QWidget* presenting, std::unique_ptr<PresentationAnimator> animator);
  // False when the page is not shown (or not by `presenting`, when one is given).
  bool dismiss(QWidget* presented, QWidget* presenting = nullptr);
  bool isPresented(const QWidget* presented) const;
  bool isPresentedBy(const QWidget* presented, const QWidget* presenting) const;
  // Everything shown, the latest last.
  QList<QWidget*> presented() const;
  // Takes every page away at once (the popover closed), but those `keep` answers true for.
  void dismissAll(const std::function<bool(QWidget*)>& keep = {});

 private:
  struct Entry {
    QPointer<QWidget> presented;
    QPointer<QWidget> presenting;
    std::unique_ptr<PresentationAnimator> animator;
  };
  void prune();
  std::vector<Entry> entries_;
};
