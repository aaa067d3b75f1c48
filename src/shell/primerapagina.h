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
            // Once the window's whole paint is done and on the screen.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    timespec now{};
                    clock_gettime(CLOCK_REALTIME, &now);
                    std::fprintf(stderr, "primera-pagina %lld\n",
                                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString m_pagina;
    bool m_hecho = false;
};
