#pragma once
// Keys as a person types them: one at a time to the widget that has the focus as Qt moves it,
// with the events each brings handled before the next.

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QString>
#include <QTest>

namespace testsupport {

inline void pressKeys(const QList<int>& keys, Qt::KeyboardModifiers modifiers = {}) {
  for (int key : keys) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "no widget has the focus";
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
}

inline void typeText(const QString& text) {
  for (const QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "no widget has the focus";
    QTest::keyClick(focus, c.toLatin1());
    QApplication::processEvents();
  }
}

}  // namespace testsupport
