#pragma once

#include "batch/resumen.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reading the documents of folders and archives in the background for the list.
namespace velkaro::bandeja {

// Reads every input (files, folders, .zip archives, as a batch takes them), checks each
// seal, and hands the rows over in input order, a batch at a time, on the thread that made it.
// The reading goes on workers; the window stays free. Destroying it stops the reading.
class CargaBandeja : public QObject {
    Q_OBJECT
public:
    // satFolders: where the SAT's certificates are, for the stamp's seal; jobs: workers, 0 one
    // per core.
    CargaBandeja(QStringList entradas, bool recursive, QStringList satFolders, int jobs = 0,
                 QObject* parent = nullptr);
    ~CargaBandeja() override;

    // Starts reading.
    void start();
    // Stops: no more rows come; terminada follows.
    void cancel();
    bool running() const { return m_thread.joinable() && !m_finished; }

signals:
    // How many documents there are to read, once known (-1 while not).
    void total(std::int64_t documentos);
    // The next rows, in input order.
    void filas(std::vector<batch::FilaResumen> filas);
    // Every row has been handed over (or the reading was stopped).
    void terminada();

private:
    void deliver();

    QStringList m_entradas;
    bool m_recursive;
    QStringList m_satFolders;
    int m_jobs;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_total{-1};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::vector<batch::FilaResumen> m_pending; // read, not yet handed over
    QTimer m_timer;
    bool m_totalTold = false;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace velkaro::bandeja
