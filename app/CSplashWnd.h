#pragma once
#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace vlx {

class QtResources;

// The splash window: bitmap 201 in a borderless window of its size, centred,
// for 7000 ms. Any key or mouse button press in the program closes it early,
// and that press is consumed.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 7000;

    // `mainWindow` is updated when the splash goes.
    CSplashWnd(const QtResources& resources, QWidget* mainWindow);
    ~CSplashWnd() override;

    void HideSplashScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap bitmap_;
    QBasicTimer timer_;
    QPointer<QWidget> mainWindow_;
    bool closing_ = false;
};

}  // namespace vlx
