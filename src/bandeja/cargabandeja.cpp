#include "bandeja/cargabandeja.h"

#include "batch/batch.h"

namespace velkaro::bandeja {

namespace {

// Rows go to the list every this often: often enough that the first ones show at once, seldom
// enough that the list is not redrawn for every file.
constexpr int DeliveryMs = 100;

// Gathers the rows of the run for the window's thread to take.
class Recolector : public batch::Observer {
public:
    Recolector(std::mutex& mutex, std::vector<batch::FilaResumen>& pending,
               std::atomic<std::int64_t>& total)
        : m_mutex(mutex), m_pending(pending), m_total(total) {}
    void total(std::int64_t n) override { m_total = n; }
    void finished(const batch::ItemResult& r, std::int64_t) override {
        batch::FilaResumen fila =
            r.resumen ? r.resumen->fila : batch::FilaIlegible(r.input, r.message);
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(fila));
    }

private:
    std::mutex& m_mutex;
    std::vector<batch::FilaResumen>& m_pending;
    std::atomic<std::int64_t>& m_total;
};

} // namespace

CargaBandeja::CargaBandeja(QStringList entradas, bool recursive, QStringList satFolders, int jobs,
                           QObject* parent)
    : QObject(parent), m_entradas(std::move(entradas)), m_recursive(recursive),
      m_satFolders(std::move(satFolders)), m_jobs(jobs) {
    m_timer.setInterval(DeliveryMs);
    connect(&m_timer, &QTimer::timeout, this, &CargaBandeja::deliver);
}

CargaBandeja::~CargaBandeja() {
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CargaBandeja::start() {
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        batch::Options options;
        options.recursive = m_recursive;
        options.jobs = m_jobs;
        options.verify = true;
        options.satFolders = m_satFolders;
        options.resumir = true;
        options.detallar = false; // the list shows one row per document
        Recolector recolector(m_mutex, m_pending, m_total);
        batch::Run(options, m_entradas, recolector, m_cancel);
        m_done = true;
    });
    m_timer.start();
    // The first rows show as soon as they are read, not a whole interval later.
    QTimer::singleShot(DeliveryMs / 4, this, &CargaBandeja::deliver);
}

void CargaBandeja::cancel() {
    m_cancel = true;
}

void CargaBandeja::deliver() {
    if (m_finished)
        return;
    if (!m_totalTold && m_total.load() >= 0) {
        m_totalTold = true;
        emit total(m_total.load());
    }
    const bool done = m_done.load(); // before taking the rows: none can come after
    std::vector<batch::FilaResumen> rows;
    {
        std::lock_guard lock(m_mutex);
        rows.swap(m_pending);
    }
    if (!rows.empty() && !m_cancel.load())
        emit filas(std::move(rows));
    if (done) {
        m_finished = true;
        m_timer.stop();
        m_thread.join();
        emit terminada();
    }
}

} // namespace velkaro::bandeja
