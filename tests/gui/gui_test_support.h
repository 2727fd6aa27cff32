// Helpers of kelmuxw's window tests: the per-user settings store, message
// boxes taken by a recorder, and dialogs found or acted on once they show
// (a test waiting in a modal dialog's exec() acts on it from a timer).
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QSettings>
#include <QStringList>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <utility>

#include "gui/app_settings.h"
#include "gui/control_ids.h"
#include "gui/message_box.h"

// The "Init" group of kelmuxw's store.
class InitGroup {
public:
  InitGroup()
      : store_(QSettings::IniFormat, QSettings::UserScope, kOrganisationName, kApplicationName) {
    store_.beginGroup("Init");
  }
  QSettings& operator*() { return store_; }
  QSettings* operator->() { return &store_; }

private:
  QSettings store_;
};

inline void clear_store() {
  QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganisationName, kApplicationName);
  store.clear();
  store.sync();
}

inline QString store_file() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganisationName, kApplicationName)
      .fileName();
}

// Takes every message box while it lives; each is answered with OK after
// the optional hook has seen it.
class BoxRecorder {
public:
  explicit BoxRecorder(std::function<void(const MessageBoxCall&)> hook = {})
      : hook_(std::move(hook)) {
    set_message_box_recorder([this](const MessageBoxCall& call) {
      calls.append(call);
      parent_classes.append(call.parent != nullptr ? call.parent->metaObject()->className() : "");
      if (hook_)
        hook_(call);
      return QMessageBox::Ok;
    });
  }
  ~BoxRecorder() { set_message_box_recorder({}); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  QList<MessageBoxCall> calls;
  // The class of each box's parent when it was shown (a batch's dialog is
  // gone by the time a test looks).
  QStringList parent_classes;

private:
  std::function<void(const MessageBoxCall&)> hook_;
};

// The first shown top-level window of type T, or null.
template <class T> T* shown_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<T*>(widget); window != nullptr && window->isVisible())
      return window;
  return nullptr;
}

// Runs action once on the first T that shows.
template <class T> void act_when_shown(std::function<void(T*)> action) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
    if (T* window = shown_window<T>()) {
      timer->stop();
      timer->deleteLater();
      action(window);
    }
  });
  timer->start();
}

// A child widget by its object name; fails the test when it is missing.
template <class T> T* control(QWidget* parent, const char* name) {
  T* widget = parent->findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr)
    qFatal("control %s not found", name);
  return widget;
}

// Clicks a check box on its box: a click elsewhere in a wide check box misses.
inline void click_check_box(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}
