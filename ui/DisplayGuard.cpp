#include "DisplayGuard.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// The state of the program's one guard; Qt's message handler is a plain function, called from
// whichever thread has something to say.
struct Watch {
    std::mutex lock;
    QString program;
    QtMessageHandler previous = nullptr;
    QList<QtMessage> held;
    bool holding = false;
    bool waylandReconnects = false;
};
Watch watch;

// Hands a message on to the handler that was there before, which prints it as Qt does.
void pass(QtMessageHandler previous, const QtMessage& m) {
    const QByteArray category = m.category.toUtf8();
    const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
    // Qt itself aborts after a fatal message; here it is only printed.
    previous(m.type == QtFatalMsg ? QtCriticalMsg : m.type, context, m.text);
}

[[noreturn]] void endProgram() {
    std::fflush(stderr);
    std::_Exit(noDisplayStatus);
}

// Called with the lock held, once Qt has given up opening a window.
[[noreturn]] void giveUp() {
    const StartFailure failure = startFailure(watch.program, watch.held, QProcessEnvironment::systemEnvironment());
    for (const QtMessage& m : failure.qtSaid)
        pass(watch.previous, m);
    if (!failure.line.isEmpty())
        std::fputs((failure.line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    endProgram();
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::unique_lock guard(watch.lock);
    if (watch.holding) {
        watch.held.append({type, QString::fromUtf8(context.category), text});
        if (type == QtFatalMsg)
            giveUp();
        return;
    }
    const QtMessageHandler previous = watch.previous;
    const bool reconnects = watch.waylandReconnects;
    guard.unlock();
    previous(type, context, text);
    if (connectionLost(text, reconnects))
        endProgram();
}

} // namespace

DisplayGuard::DisplayGuard(const QString& program) {
    const std::lock_guard guard(watch.lock);
    watch.program = program;
    watch.held.clear();
    watch.holding = !qtAbortsOnWarnings();
    watch.waylandReconnects = waylandReconnects();
    watch.previous = qInstallMessageHandler(onMessage);
}

DisplayGuard::~DisplayGuard() {
    connected();
    qInstallMessageHandler(watch.previous);
}

void DisplayGuard::connected() {
    std::unique_lock guard(watch.lock);
    watch.holding = false;
    const QList<QtMessage> held = std::exchange(watch.held, {});
    const QtMessageHandler previous = watch.previous;
    guard.unlock();
    for (const QtMessage& m : held)
        pass(previous, m);
}
