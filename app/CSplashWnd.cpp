/*
 * Shows bitmap 201 in a frameless, always-on-top window centred on the primary screen, and deletes
 * itself when closed. Two routes lead to HideSplashScreen, which is the one way out: an
 * application-wide event filter that catches key and mouse presses, and a 7000 ms QBasicTimer.
 * HideSplashScreen stops the timer, removes the filter, closes the window and repaints the main
 * window.
 */
#include "app/CSplashWnd.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "resources/qt/QtResources.h"

namespace vlx {

CSplashWnd::CSplashWnd(const QtResources& resources, QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      bitmap_(resources.Bitmap(201)), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("splash"));
    // With this flag, close() in HideSplashScreen also deletes the object, so holders keep a
    // QPointer that turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(bitmap_.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    // Because the filter is on qApp, it sees the events of every object in the program before they
    // are delivered.
    qApp->installEventFilter(this);
    timer_.start(kTimerMs, this);
    show();
    // The main window appears once its loop runs; stay above it even where
    // no window manager keeps this window on top.
    QTimer::singleShot(0, this, [this] { raise(); });
}

// This covers a deletion that happens without HideSplashScreen; removing the filter a second time
// does nothing.
CSplashWnd::~CSplashWnd() { qApp->removeEventFilter(this); }

void CSplashWnd::HideSplashScreen() {
    // This guard makes a second press, or a late timer tick, a no-op once closing has begun.
    if (closing_) return;
    closing_ = true;
    timer_.stop();
    qApp->removeEventFilter(this);
    close();
    if (mainWindow_) mainWindow_->update();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap_);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
    // The id is checked so that any other timer event is ignored.
    if (event->timerId() == timer_.timerId()) HideSplashScreen();
}

bool CSplashWnd::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        HideSplashScreen();
        // Returning true consumes the press, so the click or key that closes the splash does not
        // also act on the panel.
        return true;
    default:
        return false;
    }
}

}  // namespace vlx
