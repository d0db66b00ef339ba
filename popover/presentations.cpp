/*
 * Keeps a list of the pages being shown, oldest first, and runs their animated arrival and
 * departure. An entry is added once its animator has been started and is removed before the
 * dismissal animation begins. Pages are held by QPointer, so one destroyed elsewhere leaves a null
 * entry, which present, dismiss and dismissAll prune before they work on the list.
 */
#include "popover/presentations.h"

#include <QSet>
#include <algorithm>

#include "paging/animators.h"

Presentations::~Presentations() = default;

void Presentations::prune() {
  std::erase_if(entries_, [](const Entry& entry) { return !entry.presented; });
}

void Presentations::present(QWidget* presented, QWidget* presenting,
                            std::unique_ptr<PresentationAnimator> animator) {
  prune();
  animator->animatePresentation(presented, presenting);
  entries_.push_back({presented, presenting, std::move(animator)});
}

bool Presentations::dismiss(QWidget* presented, QWidget* presenting) {
  prune();
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.presented == presented && (!presenting || entry.presenting == presenting);
  });
  if (it == entries_.end()) return false;
  // The completion callback shares the animator, which would otherwise be destroyed when this
  // function returns, with the animation perhaps still running.
  std::shared_ptr<PresentationAnimator> animator(std::move(it->animator));
  QPointer<QWidget> page = it->presented;
  // The presenting view may be gone already, in which case the page's parent stands in for it.
  // With neither, the page is deleted without an animation.
  QWidget* from = it->presenting ? it->presenting.data() : page->parentWidget();
  entries_.erase(it);
  // Pages shown on top of this one go with it.
  for (const Entry& entry : entries_)
    if (entry.presenting == page && entry.presented) entry.presented->deleteLater();
  if (!from) {
    page->deleteLater();
    return true;
  }
  animator->animateDismissal(page, from, [animator, page] {
    if (page) page->deleteLater();
  });
  return true;
}

bool Presentations::isPresented(const QWidget* presented) const {
  // A destroyed page leaves a null pointer in its entry, which a null argument would match without
  // the first test.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& entry) { return presented && entry.presented == presented; });
}

bool Presentations::isPresentedBy(const QWidget* presented, const QWidget* presenting) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return presented && entry.presented == presented && entry.presenting == presenting;
  });
}

QList<QWidget*> Presentations::presented() const {
  QList<QWidget*> shown;
  for (const Entry& entry : entries_)
    if (entry.presented) shown.append(entry.presented);
  return shown;
}

void Presentations::dismissAll(const std::function<bool(QWidget*)>& keep) {
  prune();
  // A kept page lives inside what presented it: that stays too.
  QSet<QWidget*> kept;
  // Newest first, so a kept page marks its presenter before the presenter's own, older entry is
  // reached. If B was shown by A, keeping B keeps A too.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((keep && keep(it->presented)) || kept.contains(it->presented)) {
      kept.insert(it->presented);
      if (it->presenting) kept.insert(it->presenting);
    }
  std::vector<Entry> staying;
  for (Entry& entry : entries_) {
    if (kept.contains(entry.presented)) {
      staying.push_back(std::move(entry));
      continue;
    }
    entry.presented->hide();
    entry.presented->deleteLater();
  }
  entries_ = std::move(staying);
}
