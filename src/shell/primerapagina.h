#pragma once

// For timing start-up: ends the application once the widget named pagina has been painted for
// the first time, saying on the standard error when that was ("primera-pagina" and the
// microseconds since 1970). bench/startup_bench.sh reads that line from the program (with
// VELKARO_QUIT_AFTER_FIRST_PAINT) and from its yardstick, which both use this filter, so that it
// times the start to the first drawn page apart from the process's ending.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <cstdio>
#include <ctime>

class SalirTrasPrimeraPagina : public QObject {
public:
    explicit SalirTrasPrimeraPagina(QString pagina) : m_pagina(std::move(pagina)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_hecho && watched->objectName() == m_pagina) {
            m_hecho = true;
            // Once the paint that draws the page is over and on the screen: the first event
            // after it, ahead of whatever else was queued meanwhile.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "primera-pagina %lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
        QCoreApplication::quit();
        return true;
    }

private:
    QString m_pagina;
    bool m_hecho = false;
};
